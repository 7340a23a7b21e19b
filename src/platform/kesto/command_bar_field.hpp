// The command field and its GO button as the command bar's own files share them, and the
// suggestion list's operations on a hosting canvas.
#pragma once

#include "platform/kesto/command_bar.hpp"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <optional>

namespace kesto {
class KestoCanvas;
}

namespace kesto::command_bar {

class KestoGoButton final : public QPushButton {
public:
    explicit KestoGoButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class KestoCommandField final : public QLineEdit {
public:
    explicit KestoCommandField(KestoCanvas& canvas);

    KestoCanvas& canvas() const { return canvas_; }
    KestoGoButton& go() const { return *go_; }
    // The GO button, or null once its canvas has let it go.
    KestoGoButton* goButton() const { return go_.data(); }
    // The field has the keyboard in its window (it keeps it while the window is in the back).
    bool editing() const;

    // Position in the command history while browsing it, -1 while typing; the text typed before
    // browsing began.
    int historyIndex = -1;
    std::optional<QString> historyDraft;

    void enableGo() {
        if (go_) go_->setEnabled(!text().isEmpty());
    }
    void caretToEnd() { setCursorPosition(static_cast<int>(text().size())); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cancel();
    void complete();
    void browseHistory(int step);
    void moveInList(int step);

    KestoCanvas& canvas_;
    QPointer<KestoGoButton> go_;
};

// The field of a canvas, or null before its first declaration.
KestoCommandField* FieldOf(const KestoCanvas* canvas);

void Submit(KestoCommandField& field);
void DraftChanged(KestoCommandField* field);
void SuggestionsUpdate(KestoCommandField& field);
// Tab completion from the visible list; true when it completed.
bool SuggestionsComplete(KestoCommandField& field);
// Positions the list again when it is shown for this field.
void RepositionSuggestions(const KestoCommandField& field);

// The visible list's state, for the field's keys and the submission.
struct ListState {
    bool visible = false;
    int rows = 0;
    int selected = -1;
};
ListState SuggestionListState(const KestoCommandField& field);
void SelectSuggestion(int row);
// The command of the selected row while the list is shown for this field.
std::optional<QString> SelectedSuggestionCommand(const KestoCommandField& field);

} // namespace kesto::command_bar
