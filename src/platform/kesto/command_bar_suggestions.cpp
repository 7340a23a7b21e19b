// The suggestion list under the command field: up to 8 securities matching the draft, in a small
// window that never takes the keyboard, so typing stays in the field.
#include "boundary/qiv.h"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/command_bar_field.hpp"
#include "platform/kesto/drawing/fonts.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/theme.hpp"

#include "json/value.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>
#include <set>

namespace kesto::command_bar {
namespace {

constexpr std::size_t maxSuggestionBytes = 8u << 20;
constexpr std::size_t maxRows = 60;
constexpr std::size_t maxListedRows = 8;
constexpr qsizetype maxCommandUnits = 256;

// Geometry in points, scaled by the text scale s where the names say so.
constexpr double rowHeight = 26;
constexpr double hintHeight = 20;
constexpr double panelPadding = 6;
constexpr double minWidth = 420;
constexpr double maxFieldWidth = 680;
constexpr double gapBelowField = 6;
constexpr double badgeWidth = 58;
constexpr double badgeHeight = 17;
constexpr double labelHeight = 18;
constexpr double keyColumnShare = 0.34;
constexpr double maxKeyColumn = 180;
constexpr double badgeRadius = 6;
constexpr float badgeAlpha = 0.16f;

constexpr int keyRole = Qt::UserRole;
constexpr int nameRole = Qt::UserRole + 1;
constexpr int assetClassRole = Qt::UserRole + 2;

double TextScale() { return fonts::CurrentSettings().textScale; }

std::optional<QString> TextMember(const json::Value& row, std::string_view key) {
    const json::Value* value = row.find(key);
    if (value == nullptr || !value->isString()) return std::nullopt;
    return QString::fromStdString(*value->asString());
}

// A row: the asset-class badge, the security key and its name, laid out across the row.
class KestoToolbarSuggestionCell final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const double s = TextScale();
        const QRectF cell = option.rect;
        const double w = cell.width();
        const double k = std::min(maxKeyColumn * s, keyColumnShare * w);
        const double y = cell.top() + (cell.height() - badgeHeight * s) / 2;
        const theme::Colours& colours = theme::Current();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_Selected) {
            QColor selection = colours.accent;
            selection.setAlphaF(0.22f);
            painter->fillRect(cell, selection);
        }
        const QRectF badge(cell.left() + 6, y, badgeWidth * s, badgeHeight * s);
        QColor tint = colours.accent;
        tint.setAlphaF(badgeAlpha);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(badge, badgeRadius, badgeRadius);
        painter->setPen(colours.accent);
        painter->setFont(Font(0, 0, 10));
        painter->drawText(badge, Qt::AlignCenter, index.data(assetClassRole).toString());

        const auto elided = [painter](const QString& text, const QRectF& box) {
            painter->drawText(
                box, Qt::AlignVCenter | Qt::AlignLeft,
                painter->fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(box.width())));
        };
        painter->setPen(colours.text);
        painter->setFont(Font(0, 1, 12));
        elided(index.data(keyRole).toString(),
               QRectF(cell.left() + badgeWidth * s + 14, y, k, labelHeight * s));
        painter->setPen(colours.secondaryText);
        painter->setFont(Font(0, 0, 12));
        elided(index.data(nameRole).toString(),
               QRectF(cell.left() + badgeWidth * s + k + 22, y, std::max(w - badgeWidth * s - k - 30, 1.0),
                      labelHeight * s));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(1, static_cast<int>(std::lround(rowHeight * TextScale())));
    }
};

// The list's window: shown without activation and never given the keyboard.
class KestoToolbarSuggestions final : public QWidget {
public:
    KestoToolbarSuggestions()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(QStringLiteral("Security suggestions"));
        table = new QListWidget(this);
        table->setFocusPolicy(Qt::NoFocus);
        table->setFrameShape(QFrame::NoFrame);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setItemDelegate(new KestoToolbarSuggestionCell(table));
        table->setAccessibleName(QStringLiteral("Security suggestions"));
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->viewport()->setAutoFillBackground(false);
        table->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
        hint = new QLabel(QStringLiteral("↑ ↓ select   ⇥ complete   ↩ load"), this);
        hint->setTextFormat(Qt::PlainText);
        QObject::connect(table, &QListWidget::clicked, this, [this](const QModelIndex& index) {
            table->setCurrentRow(index.row());
            if (KestoCommandField* owner = FieldOf(canvasOwner)) Submit(*owner);
        });
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const theme::Colours& colours = theme::Current();
        painter.fillRect(rect(), colours.solidPanel);
        painter.setPen(colours.chromeBorder);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    void setRows(std::vector<SuggestionRow> listed) {
        rows = std::move(listed);
        table->clear();
        for (const SuggestionRow& row : rows) {
            auto* item = new QListWidgetItem(row.label, table);
            item->setData(keyRole, *row.key);
            item->setData(nameRole, *row.name);
            item->setData(assetClassRole, *row.assetClass);
            const QString description =
                *row.key + QStringLiteral(", ") + *row.name + QStringLiteral(", ") + *row.assetClass;
            item->setData(Qt::AccessibleTextRole, description);
            item->setToolTip(PlainToolTip(description));
        }
        table->clearSelection();
        table->setCurrentIndex(QModelIndex());
    }

    int selectedRow() const {
        const QModelIndexList selected = table->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.front().row();
    }

    void position() {
        const KestoCommandField* field = FieldOf(canvasOwner);
        if (field == nullptr || rows.empty() || !field->window()->isVisible()) return;
        const double s = TextScale();
        const double n = static_cast<double>(rows.size());
        const QRect f(field->mapToGlobal(QPoint(0, 0)), field->size());
        const QScreen* screen = field->screen();
        const QRect v =
            screen != nullptr ? screen->availableGeometry() : QRect(f.topLeft(), QSize(1920, 1200));
        const double w =
            std::min<double>(v.width(), std::max(std::min<double>(f.width(), maxFieldWidth), minWidth));
        const double h = rowHeight * s * n + hintHeight * s + 2 * panelPadding;
        const double x = std::max<double>(v.left(), std::min<double>(f.left(), v.left() + v.width() - w));
        // Hangs below the field, lifted to stay on the screen.
        const double top = std::min<double>(f.bottom() + 1 + gapBelowField, v.top() + v.height() - h);
        setGeometry(static_cast<int>(x), static_cast<int>(top), static_cast<int>(std::lround(w)),
                    static_cast<int>(std::lround(h)));
        table->setGeometry(static_cast<int>(panelPadding), static_cast<int>(panelPadding),
                           static_cast<int>(std::lround(w - 2 * panelPadding)),
                           static_cast<int>(std::lround(rowHeight * s * n)));
        hint->setFont(Font(0, 0, 10.5));
        QPalette palette = hint->palette();
        palette.setColor(QPalette::WindowText, theme::Current().secondaryText);
        hint->setPalette(palette);
        hint->setGeometry(12, static_cast<int>(std::lround(h - panelPadding - hintHeight * s)),
                          static_cast<int>(std::lround(w - 24)),
                          static_cast<int>(std::lround(hintHeight * s)));
    }

    QListWidget* table = nullptr;
    QLabel* hint = nullptr;
    std::vector<SuggestionRow> rows;
    QPointer<KestoCanvas> canvasOwner;
};

QPointer<KestoToolbarSuggestions> list;

bool ShownFor(const KestoCommandField& field) {
    return list != nullptr && list->isVisible() && list->canvasOwner == &field.canvas() &&
           !list->rows.empty();
}

// The list closes with the application's windows.
[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks({.launched =
                                [] {
                                    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged,
                                                     [](Qt::ApplicationState state) {
                                                         if (state != Qt::ApplicationActive)
                                                             CloseSuggestions();
                                                     });
                                },
                            .terminated = [] { delete list.data(); }});
    return true;
}();

} // namespace

std::vector<SuggestionRow> ReadSuggestionRows(std::string_view json) {
    std::vector<SuggestionRow> rows;
    if (json.empty() || json.size() > maxSuggestionBytes) return rows;
    auto parsed = json::parse(json);
    if (!parsed || !parsed->isArray()) return rows;
    std::set<QString> commands;
    for (const json::Value& element : *parsed->asArray()) {
        if (rows.size() == maxRows) break;
        if (!element.isObject()) continue;
        const auto label = TextMember(element, "label");
        const auto command = TextMember(element, "command");
        if (!label || label->isEmpty() || !command || command->isEmpty() || command->size() > maxCommandUnits)
            continue;
        if (!commands.insert(command->toUpper()).second) continue;
        rows.push_back({.label = *label,
                        .command = *command,
                        .detail = TextMember(element, "detail").value_or(QString{}),
                        .key = TextMember(element, "key"),
                        .name = TextMember(element, "name"),
                        .assetClass = TextMember(element, "asset_class")});
    }
    return rows;
}

std::vector<SuggestionRow> SuggestionRows(const QString& draft) {
    const QByteArray bytes = draft.toUtf8();
    const char* reply = qiv_suggestions(bytes.constData(), static_cast<std::uint64_t>(bytes.size()));
    if (reply == nullptr) return {};
    return ReadSuggestionRows(std::string_view{reply, ::strnlen(reply, maxSuggestionBytes + 1)});
}

void CloseSuggestions() {
    if (list == nullptr) return;
    list->hide();
    list->setRows({});
}

void SuggestionsUpdate(KestoCommandField& field) {
    if (&field.canvas() != CanvasForSurface(QIV_SURFACE_HEADER) || !field.editing() ||
        field.text().isEmpty()) {
        CloseSuggestions();
        return;
    }
    std::vector<SuggestionRow> listed;
    for (SuggestionRow& row : SuggestionRows(field.text())) {
        if (!row.listed()) continue;
        listed.push_back(std::move(row));
        if (listed.size() == maxListedRows) break;
    }
    if (listed.empty()) {
        CloseSuggestions();
        return;
    }
    if (list == nullptr) list = new KestoToolbarSuggestions;
    list->canvasOwner = &field.canvas();
    list->setRows(std::move(listed));
    list->position();
    list->show();
    list->raise();
}

bool SuggestionsComplete(KestoCommandField& field) {
    if (!ShownFor(field)) return false;
    const int selected = list->selectedRow();
    const SuggestionRow& row = list->rows[static_cast<std::size_t>(selected >= 0 ? selected : 0)];
    field.setText(row.command + QLatin1Char(' '));
    DraftChanged(&field);
    SuggestionsUpdate(field);
    field.caretToEnd();
    return true;
}

void RepositionSuggestions(const KestoCommandField& field) {
    if (ShownFor(field)) list->position();
}

ListState SuggestionListState(const KestoCommandField& field) {
    if (!ShownFor(field)) return {};
    return {.visible = true, .rows = static_cast<int>(list->rows.size()), .selected = list->selectedRow()};
}

void SelectSuggestion(int row) {
    if (list == nullptr) return;
    if (row < 0) {
        list->table->clearSelection();
        list->table->setCurrentIndex(QModelIndex());
        return;
    }
    list->table->setCurrentRow(row);
}

std::optional<QString> SelectedSuggestionCommand(const KestoCommandField& field) {
    if (!ShownFor(field)) return std::nullopt;
    const int selected = list->selectedRow();
    if (selected < 0 || selected >= static_cast<int>(list->rows.size())) return std::nullopt;
    return list->rows[static_cast<std::size_t>(selected)].command;
}

} // namespace kesto::command_bar
