// Native text inputs laid over a canvas at the rectangles the core declares (kesto_input). The
// core owns the text: it declares its model text every frame, and the field reports the user's
// edits after a 0.25 s pause (qiv_input), the end of an in-place rename (qiv_input_end) and the
// Return key (qiv_input_submit).
#pragma once

#include "platform/kesto/controls_registry.hpp"

#include <QLineEdit>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>

namespace kesto {

enum class InputKind {
    tabRename,    // a tab's title, edited in place
    layoutRename, // a saved layout's name in the sidebar, edited in place
    plain,        // an entry field without search and clear buttons
    search,       // a search field with the magnifier and the clear button
};

InputKind InputKindFor(std::int32_t surface, std::int32_t action);

class KestoInput final : public QLineEdit, public NativeControl {
public:
    KestoInput(std::int32_t action, std::int32_t surface, QWidget* parent);

    QWidget* asWidget() override { return this; }
    std::string label() const override { return label_; }

    const std::int32_t actionID;
    const InputKind kind;
    bool inlineRename() const { return kind == InputKind::tabRename || kind == InputKind::layoutRename; }

    // The declaration of one frame: placeholder, model text and look.
    void declare(const char* text, const char* placeholder);

    // True while an edit waits for its 0.25 s pause.
    bool pending() const { return pending_; }
    // True from the moment the field took keyboard focus until its editing ended. Focus leaving
    // with the window or for a popup does not end it.
    bool editing() const { return editing_; }

    // Reports the text now unless the frame this runs replaced it.
    void flushEdit();
    // Drops an edit that waits for its pause; the core never hears of it.
    void cancelPending();
    // Moves keyboard focus to the canvas, which ends the editing.
    void resignEditing();

    // Invalidates focus requests scheduled before.
    std::uint64_t nextFocusGeneration() { return ++focusGeneration_; }
    std::uint64_t focusGeneration() const { return focusGeneration_; }

    void setVisible(bool visible) override;
    void refreshLook() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void edited(const QString& text);
    void notifyEdit();
    void endEditing();
    void submit();
    void cancel();

    std::string label_;
    std::string modelValue_;
    // The theme the icons were drawn for.
    std::optional<bool> iconsDark_;
    QTimer debounce_;
    bool pending_ = false;
    bool editing_ = false;
    // The end of this editing must not be reported: Return and Escape report it themselves.
    bool suppressEnd_ = false;
    // An end-of-editing report is in progress.
    bool ending_ = false;
    std::uint64_t focusGeneration_ = 0;
};

} // namespace kesto
