// The palette's window: the query field, the result list and the footer, its placement over the
// presenting window, its keys, and the outside click that closes it without reaching the window
// underneath.
#include "platform/kesto/palette_window_view.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/command_bar.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/theme.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QWindow>

#include <algorithm>

namespace kesto::palette {
namespace {

constexpr int windowWidth = 660;
constexpr int windowHeight = 430;
constexpr double queryBand = 46;
constexpr double queryHeight = 28;
constexpr double queryTop = 9;
constexpr double footerBand = 28;
constexpr double maxListHeight = 340;
constexpr double screenMargin = 12;
constexpr double minWidth = 320;
constexpr double preferredMinWidth = 520;
constexpr double maxDrop = 160;
constexpr double minDrop = 16;
constexpr double dropShare = 0.14;
constexpr int noButton = -1;

class KestoPalette;

class KestoPaletteCell final : public QStyledItemDelegate {
public:
    KestoPaletteCell(const std::vector<PaletteRow>& rows, QObject* parent)
        : QStyledItemDelegate(parent), rows_(rows) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto row = static_cast<std::size_t>(index.row());
        if (row >= rows_.size()) return;
        PaintCell(*painter, option.rect, rows_[row], SectionForRow(rows_, row),
                  (option.state & QStyle::State_Selected) != 0);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto row = static_cast<std::size_t>(index.row());
        const bool section = !SectionForRow(rows_, row).isEmpty();
        return QSize(option.rect.width(), static_cast<int>(std::lround(RowHeight(section))));
    }

private:
    const std::vector<PaletteRow>& rows_;
};

class KestoPaletteFooter final : public QWidget {
public:
    using QWidget::QWidget;
    std::size_t count = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PaintFooter(painter, QRectF(rect()), count);
    }
};

// The result list handles its keys itself; typing goes back into the query field.
class KestoPaletteTable final : public QListWidget {
public:
    KestoPaletteTable(KestoPalette& palette, QWidget* parent) : QListWidget(parent), palette_(palette) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    KestoPalette& palette_;
};

class KestoPalette final : public QWidget {
public:
    KestoPalette();

    void present();
    void reload();
    void step(int delta);
    bool complete();
    void execute();
    void dismiss();
    void layoutContents();
    void forwardTyping(QKeyEvent& event);
    int selectedRow() const { return table_->currentRow(); }
    const std::vector<PaletteRow>& rows() const { return rows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    bool queryKey(const QKeyEvent& key);
    bool outsideEvent(QObject* watched, QEvent* event);
    bool clickInSectionBand(const QPoint& point) const;

    QLineEdit* input_ = nullptr;
    KestoPaletteTable* table_ = nullptr;
    KestoPaletteFooter* footer_ = nullptr;
    std::vector<PaletteRow> rows_;
    int consumedButton_ = noButton;
    QPointer<QWidget> presentingWindow_;
    bool hiddenWithApplication_ = false;
};

QPointer<KestoPalette> palette;

void KestoPaletteTable::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        palette_.execute();
        return;
    case Qt::Key_Escape:
        palette_.dismiss();
        return;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        palette_.step(1);
        return;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        palette_.step(-1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        QListWidget::keyPressEvent(event);
        return;
    default:
        if (event->text().isEmpty()) {
            QListWidget::keyPressEvent(event);
            return;
        }
        palette_.forwardTyping(*event);
    }
}

KestoPalette::KestoPalette()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Command Palette"));
    resize(windowWidth, windowHeight);

    input_ = new QLineEdit(this);
    input_->setPlaceholderText(QStringLiteral("Search commands, tickers, panels, layouts, settings…"));
    input_->setAccessibleName(QStringLiteral("Search commands, tickers, panels, layouts and settings"));
    input_->setFrame(false);
    input_->installEventFilter(this);
    QObject::connect(input_, &QLineEdit::textEdited, this, [this] { reload(); });

    table_ = new KestoPaletteTable(*this, this);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setItemDelegate(new KestoPaletteCell(rows_, table_));
    table_->setAccessibleName(QStringLiteral("Matching commands, tickers and workspace targets"));
    table_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    table_->viewport()->installEventFilter(this);

    footer_ = new KestoPaletteFooter(this);
    setFocusProxy(input_);

    qApp->installEventFilter(this);
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState state) {
                         if (state != Qt::ApplicationActive && isVisible()) {
                             hiddenWithApplication_ = true;
                             hide();
                         } else if (state == Qt::ApplicationActive && hiddenWithApplication_) {
                             hiddenWithApplication_ = false;
                             show();
                         }
                     });
}

void KestoPalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const theme::Colours& colours = theme::Current();
    painter.fillRect(rect(), colours.solidPanel);
    painter.setPen(colours.chromeBorder);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void KestoPalette::present() {
    presentingWindow_ = command_bar::ContextWindow();
    consumedButton_ = noButton;
    hiddenWithApplication_ = false;
    input_->clear();
    reload();
    if (presentingWindow_ != nullptr && presentingWindow_->windowHandle() != nullptr) {
        create();
        windowHandle()->setTransientParent(presentingWindow_->windowHandle());
    }
    show();
    raise();
    activateWindow();
    input_->setFocus(Qt::OtherFocusReason);
    input_->selectAll();
}

void KestoPalette::reload() {
    const QByteArray query = input_->text().toUtf8();
    const char* json = qiv_palette_items(query.constData(), static_cast<std::uint64_t>(query.size()));
    const std::uint64_t size = qiv_palette_size();
    if (json == nullptr || size == 0) return;
    auto rows = ReadPaletteRows(std::string_view{json, static_cast<std::size_t>(size)});
    if (!rows) return;
    rows_ = std::move(*rows);
    table_->clear();
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        auto* item = new QListWidgetItem(rows_[row].label, table_);
        const QString section = SectionForRow(rows_, row);
        const QString description = CellDescription(rows_[row], section);
        item->setData(Qt::AccessibleTextRole, description);
        item->setToolTip(PlainToolTip(description));
        item->setSizeHint(QSize(1, static_cast<int>(std::lround(RowHeight(!section.isEmpty())))));
    }
    layoutContents();
    if (!rows_.empty()) {
        table_->setCurrentRow(0);
        table_->scrollToItem(table_->item(0));
    }
}

void KestoPalette::step(int delta) {
    const int count = static_cast<int>(rows_.size());
    if (count == 0) return;
    const int current = std::clamp(table_->currentRow(), 0, count - 1);
    const int next = ((current + delta) % count + count) % count;
    table_->setCurrentRow(next);
    table_->scrollToItem(table_->item(next));
}

bool KestoPalette::complete() {
    const int selected = table_->currentRow();
    if (selected < 0 || selected >= static_cast<int>(rows_.size())) return false;
    input_->setText(rows_[static_cast<std::size_t>(selected)].command);
    reload();
    input_->setCursorPosition(static_cast<int>(input_->text().size()));
    return true;
}

void KestoPalette::execute() {
    const int selected = table_->currentRow();
    if (!isVisible() || selected < 0 || selected >= static_cast<int>(rows_.size())) return;
    const std::uint64_t target = rows_[static_cast<std::size_t>(selected)].targetId;
    dismiss();
    qiv_palette_execute(target);
}

void KestoPalette::dismiss() {
    hide();
    command_bar::RestoreCommandTarget();
}

void KestoPalette::forwardTyping(QKeyEvent& event) {
    input_->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat(),
                   static_cast<quint16>(event.count()));
    QApplication::sendEvent(input_, &copy);
}

void KestoPalette::layoutContents() {
    const double s = TextScale();
    QWidget* presenting =
        presentingWindow_ != nullptr ? presentingWindow_.data() : command_bar::ContextWindow();
    const QRect content = presenting != nullptr ? presenting->geometry() : QRect(0, 0, 1440, 900);
    const QScreen* screen = presenting != nullptr && presenting->screen() != nullptr
                                ? presenting->screen()
                                : QGuiApplication::primaryScreen();
    const QRect visible = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1200);

    const double width =
        std::min(std::max(visible.width() - 2 * screenMargin, minWidth),
                 std::min(std::max(content.width() - 40.0, preferredMinWidth), double{windowWidth}));
    double listBottom = 0;
    for (std::size_t row = 0; row < rows_.size(); ++row)
        listBottom += RowHeight(!SectionForRow(rows_, row).isEmpty());
    if (rows_.empty()) listBottom = rowBand * s;
    const double room = std::max(rowBand * s, content.height() - queryBand * s - footerBand * s - 40);
    const double listHeight = std::min(maxListHeight * s, std::min(room, listBottom));
    const double height = queryBand * s + footerBand * s + listHeight + 12;

    const auto px = [](double value) { return static_cast<int>(std::lround(value)); };
    resize(px(width), px(height));
    input_->setFont(Font(0, 0, 16));
    input_->setGeometry(14, px(queryTop * s), px(width - 28), px(queryHeight * s));
    table_->setGeometry(10, px(queryBand * s + 6), px(width - 20), px(listHeight));
    footer_->setGeometry(0, px(height - footerBand * s), px(width), px(footerBand * s));
    footer_->count = rows_.size();
    footer_->setAccessibleName(
        QStringLiteral("Up and down select; Return opens; Escape closes. %1 results").arg(rows_.size()));
    footer_->update();

    if (presenting == nullptr) return;
    const QRect frame = presenting->frameGeometry();
    const double x = std::max(visible.left() + screenMargin,
                              std::min(frame.left() + frame.width() / 2.0 - width / 2,
                                       visible.left() + visible.width() - width - screenMargin));
    const double drop = std::min(std::max(dropShare * content.height(), minDrop), maxDrop);
    const double top = std::min(visible.top() + visible.height() - screenMargin - height,
                                std::max(frame.top() + drop, visible.top() + screenMargin));
    move(px(x), px(top));
}

bool KestoPalette::queryKey(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Escape:
        dismiss();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        execute();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Down:
        step(1);
        return true;
    case Qt::Key_Backtab:
    case Qt::Key_Up:
        step(-1);
        return true;
    default:
        return false;
    }
}

bool KestoPalette::clickInSectionBand(const QPoint& point) const {
    const QModelIndex index = table_->indexAt(point);
    if (!index.isValid()) return false;
    const auto row = static_cast<std::size_t>(index.row());
    if (SectionForRow(rows_, row).isEmpty()) return false;
    return point.y() < table_->visualRect(index).top() + sectionBand * TextScale();
}

bool KestoPalette::outsideEvent(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) return false;
    if (!watched->isWindowType()) return false;
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    if (press) {
        consumedButton_ = noButton;
        if (!isVisible() || watched == windowHandle()) return false;
        dismiss();
        consumedButton_ = static_cast<int>(mouse.button());
        return true;
    }
    if (consumedButton_ == noButton) return false;
    const auto consumed = static_cast<Qt::MouseButton>(consumedButton_);
    if (type == QEvent::MouseMove) return (mouse.buttons() & consumed) != 0;
    if (mouse.button() != consumed) return false;
    consumedButton_ = noButton;
    return true;
}

bool KestoPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress)
        return queryKey(static_cast<const QKeyEvent&>(*event));
    if (watched == table_->viewport()) {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);
            if (mouse.button() != Qt::LeftButton) return false;
            const QPoint point = mouse.position().toPoint();
            if (clickInSectionBand(point)) return true;
            if (type == QEvent::MouseButtonRelease && table_->indexAt(point).isValid()) {
                table_->setCurrentRow(table_->indexAt(point).row());
                execute();
                return true;
            }
        }
        return false;
    }
    return outsideEvent(watched, event);
}

[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks({.terminated = [] { delete palette.data(); }});
    return true;
}();

} // namespace

bool PaletteVisible() { return palette != nullptr && palette->isVisible(); }
QWidget* PaletteWindow() { return palette; }
std::vector<PaletteRow> ShownPaletteRows() {
    return palette != nullptr ? palette->rows() : std::vector<PaletteRow>{};
}

void HidePalette() {
    if (palette != nullptr) palette->hide();
}

void DismissPalette() {
    if (palette != nullptr) palette->dismiss();
}

bool CompletePalette() { return PaletteVisible() && palette->complete(); }

} // namespace kesto::palette

using namespace kesto;

extern "C" void kesto_show_palette(void) {
    if (NativeConfirmationOpen()) return;
    EnsureApplication();
    command_bar::CloseSuggestions();
    if (palette::palette == nullptr) palette::palette = new palette::KestoPalette;
    palette::palette->present();
}
