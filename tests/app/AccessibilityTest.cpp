// The window as a screen reader, UI automation and the keyboard meet it: the
// accessibility tree walked from the window down, and Tab through the window.

#include "WindowFixture.h"

#include "app/ButtonTabBar.h"
#include "app/OutputView.h"
#include "firmware/Updata.h"
#include "terminal/Parset.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Name(const QWidget* widget)
{
    return widget->objectName().toStdString();
}

struct SNode {
    QString name;
    QString description;
};

// Every node below the window, reached only through child(i), as a screen
// reader walks the tree; keyed by the object each node stands for.
std::map<const QObject*, SNode> WalkTree(QWidget& window)
{
    std::map<const QObject*, SNode> nodes;
    // A std::function, since the lambda has to call itself by name; it captures by reference and
    // does not outlive this call.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        // A node may stand for no QObject. It gets no entry then, but its children are still
        // walked, so widgets below it are not lost.
        if (node->object())
            nodes[node->object()] = {node->text(QAccessible::Name), node->text(QAccessible::Description)};
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* child = node->child(i))
                walk(child);
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    return nodes;
}

// What a control is known by: an edit box by its buddy label, a control with
// a text by that text, anything else by the name it was given.
QString KnownBy(const QWidget* control)
{
    // The buddy label is looked for first, so it wins over the control's own text. The control
    // must have a parent, which is dereferenced here unchecked.
    for (const QLabel* label : control->parentWidget()->findChildren<QLabel*>())
        if (label->buddy() == control)
            return label->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    return control->accessibleName();
}

// Runs the window shown and active, since these tests depend on real keyboard focus, and moves
// that focus with key events sent straight to the focused widget.
class AccessibilityTest : public CWindowTest {
protected:
    void StartShown(char digit)
    {
        // The init file has to be in place before the window starts: its digit selects the
        // language the tests expect, '0' for Chinese and '1' for English.
        WriteUsrFile("PTERinit.text", PterInitWithDigit(digit));
        StartWindow().show();
        ASSERT_TRUE(window->HasPages());
        window->activateWindow();
        // Activation can arrive later through the event loop. Until the window is active,
        // QApplication::focusWidget() may be null and PressKey would have no target.
        ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    }

    void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        // Tab carries its "\t" as a real key press does; without it, a text box that accepts tabs
        // would have nothing to insert and the typing test could not fail.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        // The press may have moved the focus, so the release goes to whichever widget holds it
        // now, as it would from a keyboard.
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }

    // The widgets Tab visits from the port list until it is back there.
    std::vector<QWidget*> TabRound()
    {
        window->m_cbPort->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> visited = {QApplication::focusWidget()};
        // The limit ends the round when Tab circles without coming back to the port list; at most
        // 101 widgets are returned. The starting widget is in the result once, at the front.
        for (int i = 0; i < 100; ++i) {
            PressKey(Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (focus == visited.front() || !focus)
                break;
            visited.push_back(focus);
        }
        return visited;
    }
};

// Compares each page control's accessible name with the text that labels it on screen, in both
// languages. A control may lack a name as long as it has a description.
TEST_F(AccessibilityTest, ScreenReaderReachesEveryControlOfBothPagesByItsName)
{
    // KnownBy takes its expectation from the window itself, so a wrong label would agree with a
    // wrong name. These rows fix some names as literal text.
    const struct {
        char digit;
        const char* page;
        const char* id;
        const char* name;
    } named[] = {
        {'0', "152", "1183", "IP"},    {'0', "152", "1185", "端口"}, {'0', "152", "1006", "读取"},
        {'0', "149", "1006", "开始升级"}, {'1', "152", "1183", "IP"},  {'1', "152", "1185", "PORT"},
        {'1', "152", "1006", "Read"},  {'1', "149", "1006", "Start"},
    };
    for (char digit : {'0', '1'}) {
        SCOPED_TRACE(std::string("language digit ") + digit);
        StartShown(digit);
        const auto nodes = WalkTree(*window);

        for (const QWidget* own : {static_cast<QWidget*>(window->m_cbPort), static_cast<QWidget*>(window->m_btOpen),
                                   static_cast<QWidget*>(window->m_tabPages), static_cast<QWidget*>(window->m_edOutput),
                                   static_cast<QWidget*>(window->m_btClear)})
            EXPECT_TRUE(nodes.count(own)) << Name(own) << " is not in the accessibility tree";

        // The hidden page is in the tree too, marked invisible.
        std::vector<QWidget*> controls;
        // Direct children are enough: the inner widgets Qt builds into a compound control have no
        // label of their own to be compared with.
        for (QWidget* page : {static_cast<QWidget*>(window->m_pParset), static_cast<QWidget*>(window->m_pUpdata)})
            for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                controls.push_back(control);
        for (const QWidget* control : controls) {
            const auto node = nodes.find(control);
            ASSERT_NE(node, nodes.end()) << Name(control) << " is not in the accessibility tree";
            EXPECT_EQ(node->second.name, KnownBy(control)) << Name(control);
            // A status line that is empty for now is known by its role.
            EXPECT_FALSE(node->second.name.isEmpty() && node->second.description.isEmpty()) << Name(control);
        }

        for (const auto& n : named) {
            if (n.digit != digit)
                continue;
            // The id "1006" exists on both pages, so the page is found first and the control
            // searched for within it.
            const auto* control = window->findChild<QWidget*>(n.page)->findChild<QWidget*>(n.id);
            ASSERT_NE(control, nullptr) << n.id;
            EXPECT_EQ(nodes.at(control).name, QString::fromUtf8(n.name)) << n.page << "/" << n.id;
        }
        // Destroys this window before the next round writes a new init file and starts another.
        // The pointers in nodes and controls dangle from here on and must not be used.
        window.reset();
    }
}

// Splits one Tab round into three window controls at the front, three at the back and the page's
// own stops between them, then compares those stops with the focusable controls of the shown page.
TEST_F(AccessibilityTest, TabFollowsTheLayoutThroughTheShownPage)
{
    StartShown('1');
    for (int index : {0, 1}) {
        SCOPED_TRACE("page " + std::to_string(index));
        window->m_tabPages->setCurrentIndex(index);
        QWidget* page = index == 0 ? static_cast<QWidget*>(window->m_pParset) : window->m_pUpdata;
        QWidget* hidden = index == 0 ? static_cast<QWidget*>(window->m_pUpdata) : window->m_pParset;

        const std::vector<QWidget*> visited = TabRound();
        // Close and Stop are disabled while no port is open and nothing is captured.
        const std::vector<QWidget*> head = {window->m_cbPort, window->m_btOpen, window->m_tabPages};
        const std::vector<QWidget*> tail = {window->m_edOutput, window->m_btCapture, window->m_btClear};
        // Strictly greater, so that the two slices of three cannot overlap and the page has at
        // least one stop: a round of seven leaves exactly one.
        ASSERT_GT(visited.size(), head.size() + tail.size());
        EXPECT_EQ(std::vector<QWidget*>(visited.begin(), visited.begin() + 3), head);
        EXPECT_EQ(std::vector<QWidget*>(visited.end() - 3, visited.end()), tail);

        std::vector<QWidget*> expectedStops;
        // Visibility is asked relative to the page, which leaves out controls hidden within it.
        // The focus policy is tested as a bit, so StrongFocus and WheelFocus count as Tab stops
        // too.
        for (QWidget* control : page->findChildren<QWidget*>())
            if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(page) && control->isEnabled())
                expectedStops.push_back(control);
        std::vector<QWidget*> pageStops(visited.begin() + 3, visited.end() - 3);
        for (QWidget* stop : pageStops)
            EXPECT_TRUE(page->isAncestorOf(stop)) << Name(stop) << " is not on the shown page";
        EXPECT_FALSE(hidden->isAncestorOf(QApplication::focusWidget()));
        // Sorting makes this a comparison of which widgets are visited, independent of their order
        // within the page. Duplicates survive it, so a stop visited twice would fail.
        auto byAddress = [](std::vector<QWidget*> widgets) {
            std::sort(widgets.begin(), widgets.end());
            return widgets;
        };
        EXPECT_EQ(byAddress(pageStops), byAddress(expectedStops));
    }
}

// Tab has to move on from the output box instead of being inserted as text, and Shift+Tab has to
// lead back to it.
TEST_F(AccessibilityTest, TabLeavesTheOutputBoxAndTypesNothing)
{
    StartShown('1');
    Feed("status\r");
    window->OutputView().Refresh();
    window->m_edOutput->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), window->m_edOutput);

    PressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->m_btCapture);
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with a modifier.
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->m_edOutput);
    // The received CR shows as a line break; a typed Tab would have added a "\t" to this text.
    EXPECT_EQ(window->m_edOutput->toPlainText(), QStringLiteral("status\n"));
}

}  // namespace
