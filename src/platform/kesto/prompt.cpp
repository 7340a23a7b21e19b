// The modal prompts of the core: a text prompt ("Save" and "Cancel") that asks for a name, and the
// question that unlocks live trading.
#include "boundary/kesto.h"
#include "platform/kesto/native.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr QSize fieldSize{340, 24};

} // namespace

extern "C" int32_t kesto_prompt(const char* title, const char* defaultText, char* out, size_t capacity) {
    if (out == nullptr || capacity == 0) return -1;
    out[0] = '\0';
    kesto::EnsureApplication();

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("qiv"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(title != nullptr ? QString::fromUtf8(title) : QStringLiteral("qiv"));
    message->setTextFormat(Qt::PlainText);
    layout->addWidget(message);
    auto* field = new QLineEdit(defaultText != nullptr ? QString::fromUtf8(defaultText) : QString());
    field->setFixedSize(fieldSize);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    save->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    field->setFocus();

    if (dialog.exec() != QDialog::Accepted) return 0;
    const QByteArray answer = field->text().toUtf8();
    // An answer is never cut: one that does not fit is refused whole.
    if (static_cast<size_t>(answer.size()) >= capacity) return -1;
    std::memcpy(out, answer.constData(), static_cast<size_t>(answer.size()));
    out[answer.size()] = '\0';
    return 1;
}

extern "C" int32_t kesto_crypto_live_consent(void) {
    kesto::EnsureApplication();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("qiv"),
                    QStringLiteral("Enable Live crypto trading?"), QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QStringLiteral(
        "Live orders use real collateral and can cause losses or liquidation. Testnet balances and "
        "authorization are separate. Every order still requires review. Your owner key stays in "
        "your wallet. Existing positions remain open when qiv closes."));
    // The read-only choice comes first and is the default: only a deliberate press enables Live.
    QPushButton* keep = box.addButton(QStringLiteral("Keep Live read-only"), QMessageBox::RejectRole);
    QPushButton* enable = box.addButton(QStringLiteral("Enable Live trading"), QMessageBox::AcceptRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == enable ? 1 : 0;
}
