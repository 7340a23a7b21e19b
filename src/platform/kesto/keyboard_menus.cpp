// The menus' key equivalents. Menus show their keys but register no live shortcut: the key filter
// finds the item a chord belongs to and runs it. The user's bindings move a command's keys to the
// chord the user chose, and take a chord away from the item that had it.
#include "platform/kesto/keyboard_internal.hpp"

#include "platform/kesto/application.hpp"
#include "platform/kesto/menu.hpp"
#include "platform/kesto/native.hpp"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

#include <functional>

namespace kesto::keyboard {
namespace {

// Dynamic properties of a described item: the title, the initial and the current key equivalent
// (a one-character text, empty for none) and modifier mask, the command it runs, and whether it
// acts on the focused view.
constexpr const char* titleProperty = "qiv.title";
constexpr const char* initialKeyProperty = "qiv.initialKey";
constexpr const char* initialMaskProperty = "qiv.initialMask";
constexpr const char* keyProperty = "qiv.key";
constexpr const char* maskProperty = "qiv.mask";
constexpr const char* commandProperty = "qiv.command";
constexpr const char* firstResponderProperty = "qiv.firstResponder";

// The item being performed by its key equivalent, with the key; main thread only.
struct KeyedPerformance {
    const QAction* item = nullptr;
    KeyPress key;
    bool textEditing = false;
};
KeyedPerformance performing;

bool Described(const QAction* item) { return item->property(initialMaskProperty).isValid(); }

QString KeyOf(const QAction* item) { return item->property(keyProperty).toString(); }
unsigned MaskOf(const QAction* item) { return item->property(maskProperty).toUInt(); }

void ShowKeys(QAction* item) {
    const QString title = item->property(titleProperty).toString();
    const QString key = KeyOf(item);
    const QString keys = key.isEmpty() ? QString{} : KeysToPress(key.front().unicode(), MaskOf(item));
    item->setText(keys.isEmpty() ? title : title + QLatin1Char('\t') + keys);
}

void SetKeys(QAction* item, const QString& key, unsigned mask) {
    item->setProperty(keyProperty, key);
    item->setProperty(maskProperty, mask);
    ShowKeys(item);
}

QString KeyText(char16_t code) { return code == 0 ? QString{} : QString(QChar(code)); }

// Every item without a submenu, depth first in menu order.
void ForEachItem(QWidget* menu, const std::function<bool(QAction*)>& visit) {
    if (menu == nullptr) return;
    const QList<QAction*> items = menu->actions();
    for (QAction* item : items) {
        if (QMenu* submenu = item->menu()) {
            ForEachItem(submenu, visit);
            continue;
        }
        if (!visit(item)) return;
    }
}

void ApplyToItem(QAction* item) {
    if (!Described(item)) return;
    const QString initialKey = item->property(initialKeyProperty).toString();
    const unsigned initialMask = item->property(initialMaskProperty).toUInt();
    SetKeys(item, initialKey, initialMask);
    const QVariant command = item->property(commandProperty);
    if (command.isValid()) {
        const Binding* binding = BindingForCommand(command.toString().toStdString());
        if (binding != nullptr) {
            SetKeys(item, KeyText(binding->key), binding->modifiers);
        } else {
            SetKeys(item, QString{}, 0);
        }
        return;
    }
    if (initialKey.isEmpty()) return;
    for (const Binding& binding : *ShortcutBindings()) {
        if (KeyText(binding.key) == initialKey && binding.modifiers == initialMask) {
            SetKeys(item, QString{}, 0);
            return;
        }
    }
}

// A chord belongs to an item when its key and modifiers are the item's, or when the item's key is
// a symbol typed with Shift and the chord adds Shift to the item's modifiers ("?" on Ctrl+Shift+/).
bool Matches(const QAction* item, const KeyPress& key) {
    const QString itemKey = KeyOf(item);
    if (itemKey.isEmpty()) return false;
    const QChar wanted = itemKey.front().toLower();
    const unsigned mask = MaskOf(item);
    if (key.code == wanted.unicode() && key.modifiers == mask) return true;
    if (!(key.modifiers & shift) || wanted.isLetter() || (key.modifiers & ~shift) != mask) return false;
    return key.qtKey > 32 && key.qtKey <= 126 && QChar(static_cast<char16_t>(key.qtKey)) == wanted;
}

} // namespace

void DescribeMenuItem(QAction* item, const QString& title, char16_t key, unsigned modifiers,
                      std::optional<std::string> command, bool firstResponder) {
    item->setProperty(titleProperty, title);
    item->setProperty(initialKeyProperty, KeyText(key));
    item->setProperty(initialMaskProperty, modifiers);
    if (command) item->setProperty(commandProperty, QString::fromStdString(*command));
    item->setProperty(firstResponderProperty, firstResponder);
    SetKeys(item, KeyText(key), modifiers);
}

void SetMenuItemTitle(QAction* item, const QString& title) {
    item->setProperty(titleProperty, title);
    ShowKeys(item);
}

void ApplyShortcutMenus(QWidget* menu) {
    if (!ShortcutBindings()) return;
    ForEachItem(menu, [](QAction* item) {
        ApplyToItem(item);
        return true;
    });
}

void SetMenuShortcut(QAction* item, std::string_view command) {
    const Binding* binding = BindingForCommand(command);
    if (item == nullptr || binding == nullptr) return;
    if (!item->property(titleProperty).isValid()) {
        item->setProperty(titleProperty, item->text().section(QLatin1Char('\t'), 0, 0));
    }
    SetKeys(item, KeyText(binding->key), binding->modifiers);
}

bool MenuShortcutAllowed(const QAction* item, std::string_view command) {
    if (NativeConfirmationOpen()) return false;
    if (item == nullptr || performing.item != item) return true;
    return ShortcutKeyboardAllowed(command, performing.key, performing.textEditing);
}

bool PerformMenuKeyEquivalent(const KeyPress& key, bool textEditing) {
    QMainWindow* window = MainWindow();
    if (window == nullptr || key.code == 0) return false;
    QAction* found = nullptr;
    ForEachItem(window->menuBar(), [&](QAction* item) {
        if (!Matches(item, key)) return true;
        found = item;
        return false;
    });
    if (found == nullptr || found->property(firstResponderProperty).toBool()) return false;
    const KeyedPerformance previous = performing;
    performing = {found, key, textEditing};
    const bool enabled = MenuItemEnabled(found);
    if (enabled) found->trigger();
    performing = previous;
    return enabled;
}

} // namespace kesto::keyboard
