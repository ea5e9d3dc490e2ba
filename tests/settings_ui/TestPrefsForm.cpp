#include "settings/ui/TPrefsForm.h"

#include "settings/Language.h"
#include "settings/Settings.h"
#include "settings/TLanguageFile.h"
#include "settings/ui/TFTPAccountEditForm.h"
#include "support/TTempDir.h"
#include "util/TFakePlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

class PrefsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetSettingsToInitialValues();
        LastPreferencesSelectedTab = 0;
        platform.executable = temp.filePath("brevant-pro");
    }
    void TearDown() override
    {
        CurrentLanguageFile.reset();
        resetSettingsToInitialValues();
        LastPreferencesSelectedTab = 0;
    }

    // Opens the window, lets act work on it and confirms (or cancels) it.
    bool open(const std::function<void(TPrefsForm&)>& act, bool confirm = true, int page = -1)
    {
        const TPrefsForm::TModalAnswer::Scope answer([&](TPrefsForm& form) {
            act(form);
            confirm ? form.OkButton->click() : form.CancelButton->click();
        });
        return OpenPreferences(nullptr, page);
    }

    void writeLanguage(const char* name, const QByteArray& text)
    {
        QFile file(temp.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QStringList languages(TPrefsForm& form) const
    {
        QStringList captions;
        for (int row = 0; row < form.LanguageListView->count(); ++row)
            captions << form.LanguageListView->item(row)->text();
        return captions;
    }

    TTempDir temp;
    TFakePlatform platform;
};

} // namespace

TEST_F(PrefsFormTest, OkCommitsWhatThePagesShowAndCancelKeepsTheSettings)
{
    GlobalStartupDefaultActionDiskLetter = u'?';
    GlobalLogSizeMaxKb = -5; // from a hand-edited store
    const auto edit = [](TPrefsForm& form) {
        EXPECT_TRUE(form.DestinationFolderRadioButton->isChecked());
        EXPECT_EQ(form.StartupComboBox->currentIndex(), -1);
        EXPECT_EQ(form.LoggingLimitSpinEdit->value(), 1024);
        EXPECT_FALSE(form.LoggingFilenameEdit->isEnabled());
        EXPECT_FALSE(form.LoggingIncludeDebugCheckBox->isEnabled());
        EXPECT_FALSE(form.StartupComboBox->isEnabled());

        form.DestinationFolderEdit->setText(QStringLiteral("/srv/saved"));
        form.StartupShowSplashCheckBox->setChecked(false);
        form.StartupDriveLetterRadioButton->setChecked(true);
        EXPECT_TRUE(form.StartupComboBox->isEnabled());
        form.StartupComboBox->setCurrentIndex(4);
        form.LoggingEnableCheckBox->setChecked(true);
        EXPECT_TRUE(form.LoggingFilenameEdit->isEnabled());
        form.LoggingFilenameEdit->setText(QStringLiteral("run.log"));
        form.LoggingAppendRadioButton->setChecked(true);
        form.LoggingLimitSpinEdit->setValue(64);
        form.LoggingIncludeWarningCheckBox->setChecked(false);
        form.ConfirmationsExitCheckBox->setChecked(true);
        form.ConfirmationsInterruptCheckBox->setChecked(false);
        form.OptionsTreeView->setCurrentItem(form.OptionsTreeView->topLevelItem(2));
        EXPECT_EQ(form.MainPageControl->currentWidget(), form.LoggingTabSheet);
    };

    EXPECT_FALSE(open(edit, false));
    EXPECT_TRUE(GlobalStartupShowSplash);
    EXPECT_EQ(GlobalStartupDefaultActionDiskLetter, QChar(u'?'));
    EXPECT_FALSE(GlobalLogEnable);
    EXPECT_EQ(GlobalLogSizeMaxKb, -5);
    EXPECT_EQ(LastPreferencesSelectedTab, 0);

    GlobalLogSizeMaxKb = -5;
    EXPECT_TRUE(open(edit));
    EXPECT_EQ(GlobalRecoveryDestination, rdFolder);
    EXPECT_EQ(GlobalRecoveryDestinationFolder, QStringLiteral("/srv/saved"));
    EXPECT_FALSE(GlobalStartupShowSplash);
    EXPECT_EQ(GlobalStartupDefaultAction, sdaDriveLetter);
    EXPECT_EQ(GlobalStartupDefaultActionDiskLetter, QChar(u'E'));
    EXPECT_TRUE(GlobalLogEnable);
    EXPECT_EQ(GlobalLogFilename, QStringLiteral("run.log"));
    EXPECT_FALSE(GlobalLogRecycle);
    EXPECT_EQ(GlobalLogSizeMaxKb, 64);
    EXPECT_TRUE(GlobalLogAddStatus);
    EXPECT_FALSE(GlobalLogAddWarnings);
    EXPECT_TRUE(GlobalConfirmExit);
    EXPECT_FALSE(GlobalConfirmInterrupt);
    EXPECT_TRUE(GlobalConfirmOverwrite);
    EXPECT_EQ(LastPreferencesSelectedTab, 2);

    // The next opening shows the page last confirmed; a cancelled one is forgotten.
    open(
        [](TPrefsForm& form) {
            EXPECT_EQ(form.MainPageControl->currentIndex(), 2);
            EXPECT_TRUE(form.LoggingFilenameEdit->isEnabled());
            EXPECT_TRUE(form.LoggingAppendRadioButton->isChecked());
            form.MainPageControl->setCurrentIndex(4);
        },
        false);
    EXPECT_EQ(LastPreferencesSelectedTab, 2);
}

TEST_F(PrefsFormTest, LanguageChoiceListsTheFilesAndLoadsTheChosenOne)
{
    writeLanguage("DUTCH.lng", "[PrefsForm]\nPrefsForm.Caption=Voorkeuren\n");
    writeLanguage("pt.br.lng", "[PrefsForm]\nPrefsForm.Caption=Prefer\xC3\xAAncias\n");
    writeLanguage("notes.txt", "[PrefsForm]\nPrefsForm.Caption=no\n");
    GlobalLanguage = QStringLiteral("missing.lng");

    open([&](TPrefsForm& form) {
        EXPECT_EQ(languages(form), (QStringList{"English (Default)", "Dutch", "Pt.br"}));
        EXPECT_EQ(form.LanguageListView->currentRow(), 0);
        form.LanguageListView->setCurrentRow(2);
    });
    // The file chosen is the file loaded, dots in its name and all.
    EXPECT_EQ(GlobalLanguage, QStringLiteral("pt.br.lng"));
    ASSERT_NE(CurrentLanguageFile, nullptr);

    open([&](TPrefsForm& form) {
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Prefer\xC3\xAAncias"));
        EXPECT_EQ(form.LanguageListView->currentRow(), 2);
        form.LanguageListView->setCurrentRow(1);
    });
    EXPECT_EQ(GlobalLanguage, QStringLiteral("DUTCH.lng"));
    open([&](TPrefsForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Voorkeuren"));
        form.LanguageListView->setCurrentRow(0);
    });
    EXPECT_TRUE(GlobalLanguage.isEmpty());
    EXPECT_EQ(CurrentLanguageFile, nullptr);
}

TEST_F(PrefsFormTest, LogFileBesideTheProgramIsStoredByName)
{
    QStringList chosen{temp.filePath("beside.log"), QStringLiteral("/var/tmp/elsewhere.txt")};
    const TPrefsForm::TLogFileAnswer::Scope answer(
        [&](const QString&, const QString&) { return chosen.takeFirst(); });
    open([](TPrefsForm& form) {
        form.LoggingEnableCheckBox->setChecked(true);
        form.LoggingFileBrowseButton->click();
        EXPECT_EQ(form.LoggingFilenameEdit->text(), QStringLiteral("beside.log"));
        form.LoggingFileBrowseButton->click();
        EXPECT_EQ(form.LoggingFilenameEdit->text(), QStringLiteral("/var/tmp/elsewhere.txt"));
    });
    EXPECT_EQ(GlobalLogFilename, QStringLiteral("/var/tmp/elsewhere.txt"));
}

TEST_F(PrefsFormTest, FtpAddressKeepsNoPassword)
{
    GlobalRecoveryDestinationFTP = QStringLiteral("ftp://ann:hunter2@files.example/up");
    open([](TPrefsForm& form) {
        EXPECT_EQ(form.DestinationFTPEdit->text(), QStringLiteral("ftp://ann@files.example/up"));
        form.DestinationFTPEdit->setText(QStringLiteral("ftp://bob:pw@host/"));
    });
    EXPECT_EQ(GlobalRecoveryDestinationFTP, QStringLiteral("ftp://bob@host/"));
}

TEST(FTPAccountEditor, OkHandsBackTheEditsCancelKeepsTheAccount)
{
    const TFTPAccount given{"ftp.example", "21", "ann", "pw", "/in", false};
    const auto edit = [](TFTPAccountEditForm& form) {
        EXPECT_EQ(form.AddressEdit->text(), QStringLiteral("ftp.example"));
        EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Normal);
        form.PortEdit->setText(QStringLiteral("not a number"));
        form.PassiveModeCheckBox->setChecked(true);
    };
    TFTPAccount account = given;
    {
        const TFTPAccountEditForm::TModalAnswer::Scope answer([&](TFTPAccountEditForm& form) {
            edit(form);
            form.CancelButton->click();
        });
        EXPECT_FALSE(OpenFTPAccountEditor(account));
    }
    EXPECT_EQ(account.Port, QStringLiteral("21"));
    EXPECT_FALSE(account.PassiveMode);
    {
        const TFTPAccountEditForm::TModalAnswer::Scope answer([&](TFTPAccountEditForm& form) {
            edit(form);
            form.OkButton->click();
        });
        EXPECT_TRUE(OpenFTPAccountEditor(account));
    }
    EXPECT_EQ(account.Address, QStringLiteral("ftp.example"));
    EXPECT_EQ(account.Port, QStringLiteral("not a number"));
    EXPECT_EQ(account.Login, QStringLiteral("ann"));
    EXPECT_EQ(account.Password, QStringLiteral("pw"));
    EXPECT_EQ(account.Directory, QStringLiteral("/in"));
    EXPECT_TRUE(account.PassiveMode);
}
