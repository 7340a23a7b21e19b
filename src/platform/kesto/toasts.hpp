// Toasts: the core's toast list drawn as cards stacked in the top right corner of the main window,
// below the header toolbar and above the canvases. The cards never take clicks or the keyboard;
// input passes through them. The core decides what is shown and for how long; every list it hands
// over replaces the previous one.
#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kesto::toasts {

// The longest toast list text read.
inline constexpr std::size_t maxListBytes = 8'388'608;

enum class Tone { success, error, alert };

struct Entry {
    QString title;
    QString message;
    Tone tone = Tone::alert;
};

// The entries of a toast list: the elements that are objects with string "title" and "message" and
// a "tone" of "success", "error" or "alert", in order; every other element is skipped. None for a
// text that is too long or is not a JSON array. Bytes that are not UTF-8 are read as U+FFFD.
std::optional<std::vector<Entry>> ReadList(std::string_view text);

// The height of a card of `width` points for a message: the heading line, one to three message
// lines, and never less than 50 points.
double CardHeight(const QString& message, double width);

class KestoToastCard;

// The one overlay over the main window's content: it covers the content and lets every event
// through to what lies below.
class KestoToastOverlay : public QWidget {
public:
    explicit KestoToastOverlay(QWidget* parent);

    void setEntries(std::vector<Entry> entries);
    // Places the cards for the overlay's superview and the core's header position.
    void position();

    const std::vector<KestoToastCard*>& cards() const { return cards_; }

private:
    std::vector<Entry> entries_;
    std::vector<KestoToastCard*> cards_;
};

// One card: a tone stripe and bell on the left, the title on one line and the message on at most
// three, all plain text, in the current theme's colours.
class KestoToastCard : public QWidget {
public:
    explicit KestoToastCard(QWidget* parent);

    void setEntry(const Entry& entry);
    const Entry& entry() const { return entry_; }

    // The message lines as drawn, the last one cut with an ellipsis when the message is longer.
    QStringList messageLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Entry entry_;
};

// Attaches the overlay on top of `content`, gives it the current entries and lays the cards out.
// Nothing happens during shutdown, and no overlay is made while there are no entries.
void RefreshOn(QWidget* content);
// RefreshOn for the main window's content.
void RefreshToasts();

// The overlay, or null before the first list with entries.
KestoToastOverlay* Overlay();

} // namespace kesto::toasts
