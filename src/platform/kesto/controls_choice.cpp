#include "boundary/action_ranges.hpp"
#include "platform/kesto/controls.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/controls_tables.hpp"
#include "json/value.hpp"

#include <QApplication>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kesto {
namespace {

// Option lists of kesto_choice.
constexpr std::size_t maxOptionsBytes = 65536;
constexpr std::size_t maxOptions = 1024;
constexpr std::size_t maxOptionUnits = 128;
constexpr double choiceFontSize = 11;
// The chart range choice whose first item is a header that cannot be chosen.
constexpr std::int32_t rangeChoiceWithHeader = action_range::rangeMenu.first;

// The option titles of a choice, or none when the text breaks a rule.
std::optional<std::vector<std::string>> ParseOptions(std::string_view text) {
    const json::Result<json::Value> parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    const json::Array* array = parsed->asArray();
    if (!array || array->empty() || array->size() > maxOptions) return std::nullopt;
    std::vector<std::string> titles;
    titles.reserve(array->size());
    for (const json::Value& item : *array) {
        const std::string* title = item.asString();
        if (!title) return std::nullopt;
        const std::size_t units = Utf16Units(*title);
        if (units == 0 || units > maxOptionUnits) return std::nullopt;
        titles.push_back(*title);
    }
    return titles;
}

} // namespace

KestoChoice::KestoChoice(std::int32_t base, QWidget* parent) : QComboBox(parent), baseAction(base) {
    setFocusPolicy(Qt::TabFocus);
    setFont(Font(0, 0, choiceFontSize));
    connect(this, &QComboBox::activated, this, [this](int index) { choose(index); });
}

void KestoChoice::setItems(std::vector<std::string> titles) {
    if (titles == items_) return;
    items_ = std::move(titles);
    QSignalBlocker quiet(this);
    clear();
    for (const std::string& title : items_) addItem(FromUtf8(title));
}

void KestoChoice::setLabel(std::string_view label) {
    if (label == label_) return;
    label_ = std::string{label};
    setAccessibleName(FromUtf8(label_));
}

// Colours come from the application palette, which carries the theme.
void KestoChoice::refreshLook() {
    if (const QFont font = Font(0, 0, choiceFontSize); this->font() != font) setFont(font);
}

// The style keeps a picture of each combo box it draws in the application's pixmap cache, keyed
// by the palette's cache key among others. Once the theme has set the application palette, every
// widget's palette is a copy with a key of its own, so each new choice (a settings window opened
// again) added pictures that nothing would ask for again, some 280 KiB a window up to the cache's
// 10 MiB bound. Drawn with the application palette itself, which has the same colours, choices
// of one look and size share their pictures.
void KestoChoice::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.palette = QApplication::palette(this);
    painter.setPen(option.palette.color(QPalette::Text));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// A choice changes only when an item is picked from its list. The style would step the selection
// on every wheel turn and report it as a pick, so scrolling a pane with the pointer resting on
// "Order side" would change it; the wheel goes on to the pane under the choice instead.
void KestoChoice::wheelEvent(QWheelEvent* event) { event->ignore(); }

void KestoChoice::showPopup() {
    trackingGeneration_ = qiv_workspace_generation();
    QComboBox::showPopup();
}

void KestoChoice::hidePopup() {
    QComboBox::hidePopup();
    // The chosen item is reported right after the list closes, still bound to the generation the
    // list opened with; the binding ends once that report is through.
    QTimer::singleShot(0, this, [this] { trackingGeneration_ = 0; });
}

void KestoChoice::choose(int index) {
    const std::uint64_t generation =
        trackingGeneration_ != 0 ? trackingGeneration_ : qiv_workspace_generation();
    if (generation != qiv_workspace_generation()) return;
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return;

    const std::int32_t base = baseAction;
    const std::int32_t capturedSurface = surface;
    const QWidget* capturedWindow = window();
    const std::string title = items_[static_cast<std::size_t>(index)];
    const std::string capturedLabel = label_;
    QPointer<KestoChoice> self(this);

    kesto_commit_inputs();
    if (!self) return;
    DrawNow(*this);
    if (!self || nativeShuttingDown || qiv_workspace_generation() != generation) return;
    if (!NativeControlVisible(this) || !StillInWindow(*this, capturedWindow)) return;
    if (baseAction != base || surface != capturedSurface || label_ != capturedLabel) return;
    if (static_cast<std::size_t>(index) >= items_.size() || items_[static_cast<std::size_t>(index)] != title)
        return;
    const std::int64_t action = std::int64_t{baseAction} + index;
    if (action > std::numeric_limits<std::int32_t>::max()) return;
    if (PressActivatesSurface(surface)) ActivateSurface(surface);
    qiv_action(static_cast<std::int32_t>(action));
}

} // namespace kesto

using namespace kesto;

extern "C" void kesto_choice(std::int32_t surface, std::int32_t baseAction, const char* optionsJson,
                             std::int32_t selected, double x, double y, double w, double h) {
    if (surface < 0 || !optionsJson) return;
    const std::size_t length = strnlen(optionsJson, maxOptionsBytes + 1);
    if (length > maxOptionsBytes) return;
    CanvasControls* controls = ControlsForSurface(surface);
    if (!controls) return;
    std::optional<std::vector<std::string>> titles = ParseOptions({optionsJson, length});
    if (!titles) return;

    QPointer<KestoChoice>& slot = controls->choices[baseAction];
    if (!slot) {
        slot = new KestoChoice(baseAction, controls->widget);
        slot->surface = surface;
        slot->canvas = controls->canvas;
    }
    KestoChoice& choice = *slot;
    choice.refreshLook();
    choice.setItems(std::move(*titles));
    {
        QSignalBlocker quiet(&choice);
        choice.setCurrentIndex(std::clamp(selected, 0, choice.count() - 1));
    }
    const int intrinsic = choice.sizeHint().height();
    const double height = intrinsic > 0 ? intrinsic : h;
    choice.setGeometry(CanvasRect(x, y + (h - height) / 2, std::max(w, 0.0), height));
    choice.setVisible(true);
    choice.setAlpha(DrawOpacity());
    if (LocalIndex(baseAction) == rangeChoiceWithHeader) {
        if (auto* model = qobject_cast<QStandardItemModel*>(choice.model()); model && model->item(0)) {
            model->item(0)->setEnabled(false);
        }
    }
    choice.setLabel(ChoiceLabel(surface, baseAction));
    controls->seenChoices.insert(baseAction);
}
