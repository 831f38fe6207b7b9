// The options and about windows: stored settings, Cancel, Reset all and the menu mirror.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "core/app_state.h"
#include "output/about_window.h"
#include "output/option_window.h"
#include "platform/settings.h"
#include "support/fixtures.h"

namespace {

// Each test passes its own name, which becomes a subfolder of the temp directory, so one test's
// settings file is not seen by another. The fixture is declared before the windows in every test
// that uses it, so the state and dialogs they were built with outlive them.
struct Fixture {
    AppState state;
    platform::ScriptedDialogs dialogs;
    QList<int> chosen;  // the after-done choices the window told
    explicit Fixture(const QString& name) {
        state.DataFolder = testing_support::TempDir() + "/" + name + "/";
        state.ProgramFolder = "/opt/stampora/";
        QDir().mkpath(state.DataFolder);
    }
    // The lambda appends to this fixture's list through the captured pointer, so the fixture must
    // outlive the window. Call it before the steps whose signals matter, since earlier ones are
    // not recorded.
    void listen(Toption_form& w) {
        QObject::connect(&w, &Toption_form::afterDoneChosen, [this](int a) { chosen << a; });
    }
    // Builds a new IniFile from the data folder on each call, so no test holds one across window
    // actions.
    platform::IniFile ini() const { return platform::SetupIni(state.DataFolder); }
};

}  // namespace

TEST(OptionWindow, DefaultsAndStoredValues) {
    Fixture f("defaults");
    {
        // The inner scope destroys this window before the settings are read below, so those checks
        // see what remains once it is gone.
        Toption_form w(f.state, f.dialogs);
        EXPECT_EQ(w.windowTitle(), "Option");
        EXPECT_EQ(w.size(), QSize(444, 352));
        EXPECT_EQ(testing_support::Control<QComboBox>(w, "ComboBox1")->currentIndex(), 2);
        EXPECT_EQ(testing_support::Control<QComboBox>(w, "ComboBox1")->itemText(3),
                  "Exit and Open Destinaltion Folder");
        EXPECT_EQ(w.priority(), 3);
        // With no stored sound, the path is the fixture's ProgramFolder followed by Complete.wav.
        EXPECT_EQ(w.soundFile(), "/opt/stampora/Complete.wav");
        EXPECT_TRUE(w.playSound());
        EXPECT_TRUE(testing_support::Control<QCheckBox>(w, "update_check")->isChecked());
        EXPECT_EQ(testing_support::Control<QComboBox>(w, "ComboBox3")->currentIndex(), 1);
        // The window is never shown, so isVisible() would be false for any child. isVisibleTo()
        // asks whether the button would appear if the window did.
        EXPECT_FALSE(testing_support::Control<QAbstractButton>(w, "Button_now")->isVisibleTo(&w));
        // Creating the window writes nothing.
        EXPECT_FALSE(QFile::exists(f.ini().path()));

        // button() looks up by group id, not by position. The id is also the priority and the
        // stored number: id 5 is read back as ThreadMode 5.
        testing_support::Control<QButtonGroup>(w, "priorityButtons")->button(5)->click();
        testing_support::Control<QCheckBox>(w, "Sound_complete")->click();
        EXPECT_FALSE(testing_support::Control<QLineEdit>(w, "Edit3")->isEnabled());
        EXPECT_FALSE(testing_support::Control<QAbstractButton>(w, "openfolderbutton")->isEnabled());
        testing_support::Control<QCheckBox>(w, "update_check")->click();
        EXPECT_FALSE(testing_support::Control<QComboBox>(w, "ComboBox3")->isEnabled());
        // Disabling a combo box blocks only user input, so setting the index in code still works,
        // and the choice is stored even with update checking off.
        testing_support::Control<QComboBox>(w, "ComboBox3")->setCurrentIndex(2);
    }
    const QString s = platform::kSetupSection;
    // The fallback -1 differs from the expected value, so a key that was never written fails the
    // check.
    EXPECT_EQ(f.ini().readInteger(s, "ThreadMode", -1), 5);
    EXPECT_EQ(f.ini().readString(s, "Sound", ""), "0");
    EXPECT_EQ(f.ini().readString(s, "Updata", ""), "0");
    EXPECT_EQ(f.ini().readInteger(s, "Autoupdata", -1), 2);

    // A new window reads them back.
    Toption_form again(f.state, f.dialogs);
    EXPECT_EQ(again.priority(), 5);
    EXPECT_FALSE(again.playSound());
    EXPECT_FALSE(testing_support::Control<QLineEdit>(again, "Edit3")->isEnabled());
    EXPECT_FALSE(testing_support::Control<QComboBox>(again, "ComboBox3")->isEnabled());
    EXPECT_EQ(testing_support::Control<QComboBox>(again, "ComboBox3")->currentIndex(), 2);
}

TEST(OptionWindow, MalformedSettingsFallBackToDefaults) {
    Fixture f("malformed");
    // These must be written before the window is built, because the values are checked straight
    // after construction. "9" is a number but not an accepted priority, and "x" is not a number;
    // they give 3 and 1, as with no file.
    f.ini().writeString(platform::kSetupSection, "ThreadMode", "9");
    f.ini().writeString(platform::kSetupSection, "Autoupdata", "x");
    Toption_form w(f.state, f.dialogs);
    EXPECT_EQ(w.priority(), 3);
    EXPECT_EQ(testing_support::Control<QComboBox>(w, "ComboBox3")->currentIndex(), 1);
}

TEST(OptionWindow, CancelPutsBackWhatTheWindowShowedWhenActivated) {
    Fixture f("cancel");
    Toption_form w(f.state, f.dialogs);
    f.listen(w);
    // Called by hand because the window is never shown. It marks the values Cancel returns to, so
    // it must come before the edits.
    w.FormActivate();
    // The answer has to be queued first: click() runs the handler before it returns.
    f.dialogs.fileAnswers.push_back({"/sounds/ding.wav"});
    testing_support::Control<QAbstractButton>(w, "openfolderbutton")->click();
    EXPECT_EQ(w.soundFile(), "/sounds/ding.wav");
    EXPECT_EQ(f.ini().readString(platform::kSetupSection, "SoundFile", ""), "/sounds/ding.wav");
    testing_support::Control<QButtonGroup>(w, "priorityButtons")->button(0)->click();
    testing_support::Control<QComboBox>(w, "ComboBox1")->setCurrentIndex(5);
    EXPECT_EQ(f.chosen, QList<int>{5});
    testing_support::Control<QAbstractButton>(w, "CANCEL_BUTTON")->click();
    EXPECT_EQ(w.soundFile(), "/opt/stampora/Complete.wav");
    EXPECT_EQ(w.priority(), 3);
    // Cancel moves the after-done box from 5 back to 2, and listeners are told of that too, so the
    // menu can follow.
    EXPECT_EQ(f.chosen, QList<int>({5, 2}));
    // Edits are stored at once, so Cancel has to write the old values over them: ThreadMode goes
    // from 0 back to 3.
    EXPECT_EQ(f.ini().readInteger(platform::kSetupSection, "ThreadMode", -1), 3);
    EXPECT_EQ(f.ini().readString(platform::kSetupSection, "SoundFile", ""),
              "/opt/stampora/Complete.wav");
    // The file dialog asked for wave files.
    ASSERT_FALSE(f.dialogs.shown.empty());
    EXPECT_EQ(f.dialogs.shown.front().kind, "openFiles");
}

TEST(OptionWindow, ResetAllLeavesTheUpdateSettings) {
    Fixture f("reset");
    Toption_form w(f.state, f.dialogs);
    f.listen(w);
    w.FormActivate();
    testing_support::Control<QCheckBox>(w, "update_check")->click();
    testing_support::Control<QComboBox>(w, "ComboBox3")->setCurrentIndex(0);
    testing_support::Control<QCheckBox>(w, "Sound_complete")->click();
    testing_support::Control<QButtonGroup>(w, "priorityButtons")->button(1)->click();
    testing_support::Control<QAbstractButton>(w, "RESETALL_BUTTON")->click();
    // Reset picks index 0 here, not the 2 a new window starts with.
    EXPECT_EQ(testing_support::Control<QComboBox>(w, "ComboBox1")->currentIndex(), 0);
    EXPECT_EQ(f.chosen, QList<int>{0});
    EXPECT_EQ(w.priority(), 3);
    EXPECT_TRUE(w.playSound());
    EXPECT_EQ(w.soundFile(), "/opt/stampora/Complete.wav");
    // Both update values differ from their defaults (checked, index 1), so a reset that touched
    // them would show.
    EXPECT_FALSE(testing_support::Control<QCheckBox>(w, "update_check")->isChecked());
    EXPECT_EQ(testing_support::Control<QComboBox>(w, "ComboBox3")->currentIndex(), 0);
}

TEST(OptionWindow, AfterDoneIsNotStored) {
    Fixture f("afterdone");
    {
        Toption_form w(f.state, f.dialogs);
        f.listen(w);
        testing_support::Control<QComboBox>(w, "ComboBox1")->setCurrentIndex(5);
        EXPECT_EQ(f.chosen, QList<int>{5});
        // Shown from outside (the menu), a choice is not told back.
        w.setAfterDone(1);
        EXPECT_EQ(testing_support::Control<QComboBox>(w, "ComboBox1")->currentIndex(), 1);
        EXPECT_EQ(f.chosen, QList<int>{5});
    }
    // Only the data folder is carried over, so a remembered 5 could come only from storage. The
    // box starts at 2 again.
    AppState fresh;
    fresh.DataFolder = f.state.DataFolder;
    Toption_form next(fresh, f.dialogs);
    EXPECT_EQ(testing_support::Control<QComboBox>(next, "ComboBox1")->currentIndex(), 2);
}

TEST(AboutWindow, ShowsTheVersion) {
    AppState state;
    state.DataFolder = testing_support::TempDir() + "/about/";
    TABOUT_Form w(state);
    EXPECT_EQ(w.windowTitle(), "About");
    EXPECT_EQ(w.Label1->text(), "Version: ");
    EXPECT_EQ(w.ver->text(), "5.2");
    EXPECT_TRUE(w.mailLabel->text().contains("mailto:"));
}

// "Check Now" tells its click (interactive while the window shows) and waits while a check
// runs; the update check reaches the window only through these.
TEST(OptionWindow, CheckNowTellsItsClickAndWaitsWhileACheckRuns) {
    Fixture f("checknow");
    Toption_form w(f.state, f.dialogs);
    QList<bool> clicks;
    QObject::connect(&w, &Toption_form::checkNowClicked,
                     [&](bool interactive) { clicks << interactive; });
    auto* button = testing_support::Control<QAbstractButton>(w, "Button_now");
    // click() works on a hidden button but does nothing on a disabled one. The window is not
    // showing, so the signal carries false.
    button->click();
    EXPECT_EQ(clicks, QList<bool>{false});
    w.setCheckNowBusy(true);
    EXPECT_FALSE(button->isEnabled());
    w.setCheckNowBusy(false);
    EXPECT_TRUE(button->isEnabled());
}
