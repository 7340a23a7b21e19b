// The accessibility summary of a canvas: the label, value and role that assistive technology reads
// for what a surface shows (kesto_panel_summary), set by the core while it draws the surface. A
// chart is an image; any other panel is a group.
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/focus.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

#include <unordered_set>

namespace kesto {
namespace {

constexpr const char* chartLabel = "Interactive price chart";
constexpr const char* panelLabel = "Terminal panel";
// Set on a canvas once a summary said whether it shows a chart.
constexpr const char* chartProperty = "qivShowsChart";

QAccessible::Role RoleOf(const QWidget* widget) {
    if (const QVariant chart = widget->property(chartProperty); chart.isValid())
        return chart.toBool() ? QAccessible::Graphic : QAccessible::Grouping;
    const auto* canvas = static_cast<const KestoCanvas*>(widget);
    const bool chartSurface =
        canvas->surface() == QIV_SURFACE_WORKSPACE || canvas->surface() >= QIV_SURFACE_FIRST_POPOUT;
    return chartSurface ? QAccessible::Graphic : QAccessible::Client;
}

// A canvas reads its value from its description, where the summary puts it.
class CanvasAccessible final : public QAccessibleWidget {
public:
    explicit CanvasAccessible(QWidget* canvas) : QAccessibleWidget(canvas, RoleOf(canvas)) {}

    QAccessible::Role role() const override { return RoleOf(widget()); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return widget()->accessibleDescription();
        return QAccessibleWidget::text(kind);
    }
};

class GroupWithValue final : public QAccessibleWidget {
public:
    explicit GroupWithValue(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return widget()->accessibleDescription();
        return QAccessibleWidget::text(kind);
    }
};

std::unordered_set<const QObject*>& groupsWithValue() {
    static std::unordered_set<const QObject*> widgets;
    return widgets;
}

// Canvases and groups are known by address and nothing is read of any other object: the wallet
// window's web view asks about objects of its own whose classes carry no run-time type
// information, so neither a cast nor a member call may touch them.
QAccessibleInterface* CanvasInterface(const QString&, QObject* object) {
    if (IsCanvas(object)) return new CanvasAccessible(static_cast<KestoCanvas*>(object));
    if (groupsWithValue().contains(object)) return new GroupWithValue(static_cast<QWidget*>(object));
    return nullptr;
}

std::optional<QString> Text(const char* text) {
    if (!text || !base::utf8::valid(text)) return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace

void InstallCanvasAccessibility() { QAccessible::installFactory(CanvasInterface); }

void ReadAsGroupWithValue(QWidget* widget) {
    groupsWithValue().insert(widget);
    QObject::connect(widget, &QObject::destroyed, [widget] { groupsWithValue().erase(widget); });
}

} // namespace kesto

using namespace kesto;

extern "C" void kesto_panel_summary(const char* label, const char* value, int32_t isChart) {
    KestoCanvas* canvas = ActiveDrawCanvas();
    if (!canvas) canvas = CanvasForSurface(Focus().activeSurface);
    if (!canvas) return;
    const bool chart = isChart != 0;
    const QString name = Text(label).value_or(QString::fromUtf8(chart ? chartLabel : panelLabel));
    const QString description = Text(value).value_or(QString());
    // Every change is announced to assistive technology, and the core sends its summary each frame.
    if (canvas->accessibleName() != name) canvas->setAccessibleName(name);
    if (canvas->accessibleDescription() != description) canvas->setAccessibleDescription(description);
    canvas->setProperty(chartProperty, chart);
}

extern "C" void kesto_chart_summary(const char* value) { kesto_panel_summary(chartLabel, value, 1); }
