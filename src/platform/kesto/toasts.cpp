#include "platform/kesto/toasts.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/theme.hpp"
#include "json/value.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kesto::toasts {

namespace {

// Card metrics, in points.
constexpr double headingSize = 12.5;
constexpr double messageSize = 11.5;
constexpr std::size_t maxMessageLines = 3;
constexpr double minCardHeight = 50;
constexpr double maxCardWidth = 420;
// The text column starts right of the bell; both sides together leave this much of the width.
constexpr double textLeft = 42;
constexpr double textInset = 54;
constexpr double headingTop = 8;
// Between the heading and the message, and below the message, together with headingTop.
constexpr double messageGap = 1;
constexpr double verticalPadding = 17;
constexpr double bellLeft = 13;
constexpr double bellSize = 18;
// The stripe runs down the left edge, this far from the top and from the bottom.
constexpr double stripeLeft = 1;
constexpr double stripeWidth = 3;
constexpr double stripeMargin = 6;
constexpr double stripeRadius = 1.5;
constexpr double cornerRadius = 8;
// Below the header toolbar, from the window's right edge, and between cards.
constexpr double belowHeader = 10;
constexpr double rightMargin = 12;
constexpr double sideMargins = 24;
constexpr double cardGap = 8;

struct Colours {
    QColor body;
    QColor heading;
    QColor message;
    QColor success;
    QColor error;
    QColor alert;
};

// The solid treatment: cards are always opaque here.
const Colours darkColours{QColor(32, 36, 42),    QColor(243, 243, 245), QColor(178, 178, 186),
                          QColor(101, 205, 160), QColor(255, 135, 135), QColor(255, 159, 10)};
const Colours lightColours{QColor(239, 243, 247), QColor(32, 32, 37),  QColor(85, 85, 95),
                           QColor(20, 116, 78),   QColor(189, 48, 58), QColor(155, 92, 0)};

const Colours& currentColours() { return kesto_get_theme() == 1 ? darkColours : lightColours; }

QColor toneColour(const Colours& colours, Tone tone) {
    switch (tone) {
    case Tone::success:
        return colours.success;
    case Tone::error:
        return colours.error;
    case Tone::alert:
        break;
    }
    return colours.alert;
}

std::optional<Tone> toneNamed(std::string_view name) {
    if (name == "success") return Tone::success;
    if (name == "error") return Tone::error;
    if (name == "alert") return Tone::alert;
    return std::nullopt;
}

QFont headingFont() { return Font(0, 0, headingSize); }
QFont messageFont() { return Font(0, 0, messageSize); }

double lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).lineSpacing()); }

// The message as the card lays it out: wrapped at the text width, line feeds kept as breaks.
struct MessageLayout {
    QStringList lines;
    // Lines of the whole message, drawn or not.
    int total = 0;
};

MessageLayout layoutMessage(const QString& message, double width) {
    QString text = message;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = messageFont();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    MessageLayout laid;
    std::vector<std::pair<int, int>> spans;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    laid.total = std::max(static_cast<int>(spans.size()), 1);
    const auto trimmed = [](QString line) {
        line.replace(QChar::LineSeparator, QLatin1Char(' '));
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
        return line;
    };
    for (std::size_t index = 0; index < spans.size() && index < maxMessageLines; ++index) {
        const bool last = index + 1 == maxMessageLines && spans.size() > maxMessageLines;
        const auto [start, length] = spans[index];
        // The last line shown takes the rest of the message and ends in an ellipsis.
        const QString piece = trimmed(last ? text.mid(start) : text.mid(start, length));
        laid.lines << (last ? QFontMetricsF(font).elidedText(piece + QChar(0x2026), Qt::ElideRight, width)
                            : piece);
    }
    return laid;
}

double textWidthFor(double cardWidth) { return std::max(cardWidth - textInset, 1.0); }

QPainterPath bellPath(const QRectF& box) {
    // A bell in an 18-point box: a dome flaring to a rim, and the clapper below it.
    const double x = box.x();
    const double y = box.y();
    QPainterPath path;
    path.moveTo(x + 9, y + 2);
    path.cubicTo(x + 5.2, y + 2, x + 4.4, y + 5.2, x + 4.4, y + 8);
    path.lineTo(x + 4.4, y + 11);
    path.lineTo(x + 2.5, y + 13.2);
    path.lineTo(x + 15.5, y + 13.2);
    path.lineTo(x + 13.6, y + 11);
    path.lineTo(x + 13.6, y + 8);
    path.cubicTo(x + 13.6, y + 5.2, x + 12.8, y + 2, x + 9, y + 2);
    path.closeSubpath();
    path.addEllipse(QPointF(x + 9, y + 15.2), 1.8, 1.8);
    return path;
}

// Lays the cards out again whenever the content they cover changes size.
class ContentWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            if (auto* content = qobject_cast<QWidget*>(watched)) RefreshOn(content);
        }
        return false;
    }
};

struct State {
    std::vector<Entry> entries;
    QPointer<KestoToastOverlay> overlay;
    // The content the overlay covers, watched for its size.
    QPointer<QWidget> watched;
    ContentWatcher watcher;
};

State& state() {
    static State instance;
    return instance;
}

void watch(QWidget* content) {
    State& s = state();
    if (s.watched == content) return;
    if (s.watched != nullptr) s.watched->removeEventFilter(&s.watcher);
    content->installEventFilter(&s.watcher);
    s.watched = content;
}

void refreshAtLaunch() { RefreshToasts(); }

[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks(
        {.launched = refreshAtLaunch, .fontsChanged = refreshAtLaunch, .themeChanged = refreshAtLaunch});
    return true;
}();

} // namespace

std::optional<std::vector<Entry>> ReadList(std::string_view text) {
    if (text.size() > maxListBytes) return std::nullopt;
    // One malformed text must not keep every later list off the screen.
    std::string repaired;
    if (!base::utf8::valid(text)) {
        repaired = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString();
        text = repaired;
    }
    const auto parsed = json::parse(text);
    if (!parsed || !parsed->isArray()) return std::nullopt;
    std::vector<Entry> entries;
    for (const json::Value& element : *parsed->asArray()) {
        const json::Value* title = element.find("title");
        const json::Value* message = element.find("message");
        const json::Value* tone = element.find("tone");
        if (title == nullptr || message == nullptr || tone == nullptr || !title->isString() ||
            !message->isString() || !tone->isString()) {
            continue;
        }
        const std::optional<Tone> named = toneNamed(*tone->asString());
        if (!named) continue;
        entries.push_back({QString::fromStdString(*title->asString()),
                           QString::fromStdString(*message->asString()), *named});
    }
    return entries;
}

double CardHeight(const QString& message, double width) {
    const QFont font = messageFont();
    const double line = lineHeight(font);
    const MessageLayout laid = layoutMessage(message, textWidthFor(width));
    const double laidOut = std::ceil(laid.total * QFontMetricsF(font).lineSpacing());
    const double text = std::min(static_cast<double>(maxMessageLines) * line, std::max(line, laidOut));
    return std::max(text + lineHeight(headingFont()) + verticalPadding, minCardHeight);
}

KestoToastOverlay::KestoToastOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void KestoToastOverlay::setEntries(std::vector<Entry> entries) { entries_ = std::move(entries); }

void KestoToastOverlay::position() {
    QWidget* content = parentWidget();
    if (content == nullptr) return;
    setGeometry(content->rect());
    QivSurfaceLayout layout{};
    qiv_layout(&layout, width(), height());
    const QivRect& header = layout.surfaces[QIV_SURFACE_HEADER];
    double top = std::max(header.y + header.h, 0.0) + belowHeader;
    const double cardWidth = std::min(std::max(width() - sideMargins, 1.0), maxCardWidth);
    const double left = std::max(width() - cardWidth - rightMargin, 0.0);
    std::size_t shown = 0;
    for (const Entry& entry : entries_) {
        if (top >= height()) break;
        if (shown == cards_.size()) cards_.push_back(new KestoToastCard(this));
        KestoToastCard* card = cards_[shown++];
        card->setEntry(entry);
        const double cardHeight = CardHeight(entry.message, cardWidth);
        card->setGeometry(QRectF(left, top, cardWidth, cardHeight).toRect());
        card->show();
        card->update();
        top += cardHeight + cardGap;
    }
    while (cards_.size() > shown) {
        delete cards_.back();
        cards_.pop_back();
    }
    setVisible(shown > 0);
}

KestoToastCard::KestoToastCard(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Assistive technology reads a card as a group named by its title, with its message as value.
    ReadAsGroupWithValue(this);
}

void KestoToastCard::setEntry(const Entry& entry) {
    entry_ = entry;
    setAccessibleName(entry.title);
    setAccessibleDescription(entry.message);
    setToolTip(PlainToolTip(entry.title + QLatin1Char('\n') + entry.message));
}

QStringList KestoToastCard::messageLines() const {
    return layoutMessage(entry_.message, textWidthFor(width())).lines;
}

void KestoToastCard::paintEvent(QPaintEvent*) {
    const Colours& colours = currentColours();
    const QColor tone = toneColour(colours, entry_.tone);
    const double cardWidth = width();
    const double cardHeight = height();
    const QFont heading = headingFont();
    const QFont message = messageFont();
    const double headingHeight = lineHeight(heading);
    const double textWidth = textWidthFor(cardWidth);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(outline, colours.body);
    painter.setClipPath(outline);

    QString title = entry_.title;
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.setFont(heading);
    painter.setPen(colours.heading);
    painter.drawText(QRectF(textLeft, headingTop, textWidth, headingHeight), Qt::AlignLeft | Qt::AlignTop,
                     QFontMetricsF(heading).elidedText(title, Qt::ElideRight, textWidth));

    const QRectF messageFrame(textLeft, headingHeight + headingTop + messageGap, textWidth,
                              std::max(cardHeight - headingHeight - verticalPadding, 1.0));
    painter.save();
    painter.setClipRect(messageFrame, Qt::IntersectClip);
    painter.setFont(message);
    painter.setPen(colours.message);
    const double step = QFontMetricsF(message).lineSpacing();
    double y = messageFrame.top();
    for (const QString& line : messageLines()) {
        painter.drawText(QRectF(messageFrame.left(), y, textWidth, step), Qt::AlignLeft | Qt::AlignTop, line);
        y += step;
    }
    painter.restore();

    painter.fillPath(bellPath(QRectF(bellLeft, (cardHeight - bellSize) / 2, bellSize, bellSize)), tone);
    QPainterPath stripe;
    stripe.addRoundedRect(
        QRectF(stripeLeft, stripeMargin, stripeWidth, std::max(cardHeight - 2 * stripeMargin, 0.0)),
        stripeRadius, stripeRadius);
    painter.fillPath(stripe, tone);

    // Without the platform's material and shadow, the chrome's hairline sets the card off from
    // a panel of nearly its own colour.
    painter.setClipping(false);
    painter.setPen(QPen(theme::ColoursFor(kesto_get_theme() == 1).chromeBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

void RefreshOn(QWidget* content) {
    State& s = state();
    if (content == nullptr || nativeShuttingDown) return;
    if (s.overlay == nullptr) {
        if (s.entries.empty()) return;
        s.overlay = new KestoToastOverlay(content);
    } else if (s.overlay->parentWidget() != content) {
        s.overlay->setParent(content);
    }
    watch(content);
    // Raised at every refresh, so that it stays above canvases and controls added since.
    s.overlay->raise();
    s.overlay->setEntries(s.entries);
    s.overlay->position();
}

void RefreshToasts() {
    if (QMainWindow* window = MainWindow()) RefreshOn(window->centralWidget());
}

KestoToastOverlay* Overlay() { return state().overlay; }

} // namespace kesto::toasts

using namespace kesto;

extern "C" void kesto_set_toasts_json(const char* json) {
    if (json == nullptr || nativeShuttingDown) return;
    const std::size_t length = ::strnlen(json, toasts::maxListBytes + 1);
    auto entries = toasts::ReadList({json, length});
    if (!entries) return;
    toasts::state().entries = std::move(*entries);
    toasts::RefreshToasts();
}
