/*
 * Drives DocumentChoiceDialogAsker::ask through both ways the dialog can end. A zero-delay timer
 * queued before ask fires inside the dialog's modal loop. It checks the tab caption, the empty
 * window title and the boxes, clicks the third box, and then either presses the continue button or
 * closes the window. ask must return true only for the button, yet the ticks must carry the click
 * back in both cases.
 */
#include "documents/documentchoicedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zav::documents;

namespace {

// Runs `act` on the modal dialog once it shows.
void whenShown(const std::function<void(DocumentChoiceDialog*)>& act)
{
    // The zero delay lets the timer fire only after ask has entered the modal loop, so the dialog
    // is then the active modal widget; an ASSERT here leaves only the lambda.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<DocumentChoiceDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

const QStringList kCategories{"SD2-Reparaturkalkulation", "Merkantile Wertminderung", "Bilder (neu) laden und einbinden"};

TEST(DocumentChoiceDialog, ShowsTheTicksAndReturnsThemBothWays)
{
    struct Case {
        const char* label;
        bool pressNext;
    } cases[] = {{"Weiter..", true}, {"close box", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QVector<bool> ticks{true, false, false};
        whenShown([&](DocumentChoiceDialog* dialog) {
            auto* tabs = dialog->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            EXPECT_EQ(tabs->tabText(0), kDocumentChoiceCaption);
            EXPECT_TRUE(dialog->windowTitle().isEmpty());
            auto* first = dialog->findChild<QCheckBox*>("NewCBox0");
            auto* third = dialog->findChild<QCheckBox*>("NewCBox2");
            ASSERT_TRUE(first && third);
            EXPECT_TRUE(first->isChecked());
            EXPECT_EQ(third->text(), "Bilder (neu) laden und einbinden");
            third->click();
            auto* next = dialog->findChild<QPushButton*>("BBT_CloseWindow");
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->text(), "Weiter..");
            if (c.pressNext)
                next->click();
            else
                dialog->close();
        });
        DocumentChoiceDialogAsker asker(nullptr);
        EXPECT_EQ(asker.ask(kDocumentChoiceCaption, kCategories, ticks), c.pressNext);
        // {true, false, false} becomes {true, false, true}: only the clicked third box changed.
        EXPECT_EQ(ticks, (QVector<bool>{true, false, true}));
    }
}

}  // namespace
