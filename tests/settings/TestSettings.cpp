#include "settings/Settings.h"

#include "settings/TRegistryKey.h"
#include "settings/TRegistryStore.h"
#include "support/TTempDir.h"
#include "util/TFakePlatform.h"

#include <optional>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Every test runs against its own store file and starts from the initial values.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        m_file.emplace(file);
        platform.documents = "/home/user/Documents";
        resetSettingsToInitialValues();
    }
    void TearDown() override
    {
        m_file.reset();
        resetSettingsToInitialValues();
    }

    TTempDir temp;
    std::optional<TRegistryStore::TFileOverride::Scope> m_file;
    QString file = temp.filePath("Tollmark/Brevant Professional.conf");
    TFakePlatform platform;
};

// A value of every setting that differs from both its initial value and its default.
void setEverySettingAwayFromItsDefault()
{
    GlobalMainViewStyle = 1;
    GlobalMainSortColumn = 4;
    GlobalMainSortOrderAZ = false;
    GlobalLastTip = 17;
    GlobalFirstStart = false;
    GlobalShowOnlyDeleted = true;
    GlobalRecoveryFull = true;
    GlobalRecoveryDestination = rdEmail;
    GlobalRecoveryDestinationFolder = "/mnt/rescue/\"quoted\" \\ folder";
    GlobalRecoveryDestinationFTP = "ftp://host/dir";
    GlobalRecoveryDestinationEmail = "me@host.example";
    GlobalStartupShowSplash = false;
    GlobalStartupDefaultAction = sdaDriveLetter;
    GlobalStartupDefaultActionDiskLetter = 'E';
    GlobalLogEnable = true;
    GlobalLogFilename = "/var/tmp/other.log";
    GlobalLogRecycle = false;
    GlobalLogSizeMaxKb = -5;
    GlobalLogAddStatus = false;
    GlobalLogAddWarnings = false;
    GlobalLogAddErrors = false;
    GlobalLogAddDebug = false;
    GlobalLanguage = "Dutch.lng";
    GlobalConfirmOverwrite = false;
    GlobalConfirmInterrupt = false;
    GlobalConfirmExit = true;
}

} // namespace

TEST_F(SettingsTest, FirstRunGivesTheDefaults)
{
    setEverySettingAwayFromItsDefault();
    resetSettingsToInitialValues();
    GlobalMainViewStyle = 0; // the view style is reset before its read
    RegSettingsRead();

    EXPECT_EQ(GlobalMainViewStyle, 3);
    EXPECT_EQ(GlobalMainSortColumn, 0);
    EXPECT_TRUE(GlobalMainSortOrderAZ);
    EXPECT_EQ(GlobalLastTip, 0);
    EXPECT_TRUE(GlobalFirstStart);
    EXPECT_FALSE(GlobalShowOnlyDeleted);
    EXPECT_FALSE(GlobalRecoveryFull);
    EXPECT_EQ(GlobalRecoveryDestination, rdFolder);
    EXPECT_EQ(GlobalRecoveryDestinationFolder, "/home/user/Documents/Recovered Files");
    EXPECT_EQ(GlobalRecoveryDestinationFTP, "ftp://");
    EXPECT_TRUE(GlobalStartupShowSplash);
    EXPECT_EQ(GlobalStartupDefaultAction, sdaSelectDisk);
    EXPECT_EQ(GlobalStartupDefaultActionDiskLetter, '?');
    EXPECT_FALSE(GlobalLogEnable);
    EXPECT_EQ(GlobalLogFilename, "brevant.log");
    EXPECT_EQ(GlobalLogSizeMaxKb, 1024);
    EXPECT_TRUE(GlobalLogRecycle && GlobalLogAddStatus && GlobalLogAddWarnings && GlobalLogAddErrors &&
                GlobalLogAddDebug);
    EXPECT_EQ(GlobalLanguage, "");
    EXPECT_TRUE(GlobalConfirmOverwrite);
    EXPECT_TRUE(GlobalConfirmInterrupt);
    EXPECT_FALSE(GlobalConfirmExit);
    EXPECT_FALSE(QFile::exists(file)) << "reading writes nothing";

    platform.documents.clear();
    RegSettingsRead();
    EXPECT_EQ(GlobalRecoveryDestinationFolder, "/Recovered Files");
}

TEST_F(SettingsTest, EverySettingSurvivesWriteAndRead)
{
    setEverySettingAwayFromItsDefault();
    ASSERT_TRUE(RegSettingsWrite());
    resetSettingsToInitialValues();
    RegSettingsRead();

    EXPECT_EQ(GlobalMainViewStyle, 1);
    EXPECT_EQ(GlobalMainSortColumn, 4);
    EXPECT_FALSE(GlobalMainSortOrderAZ);
    EXPECT_EQ(GlobalLastTip, 17);
    EXPECT_FALSE(GlobalFirstStart);
    EXPECT_TRUE(GlobalShowOnlyDeleted);
    EXPECT_TRUE(GlobalRecoveryFull);
    EXPECT_EQ(GlobalRecoveryDestination, rdEmail);
    EXPECT_EQ(GlobalRecoveryDestinationFolder, "/mnt/rescue/\"quoted\" \\ folder");
    EXPECT_EQ(GlobalRecoveryDestinationFTP, "ftp://host/dir");
    EXPECT_EQ(GlobalRecoveryDestinationEmail, "me@host.example");
    EXPECT_FALSE(GlobalStartupShowSplash);
    EXPECT_EQ(GlobalStartupDefaultAction, sdaDriveLetter);
    EXPECT_EQ(GlobalStartupDefaultActionDiskLetter, 'E');
    EXPECT_TRUE(GlobalLogEnable);
    EXPECT_EQ(GlobalLogFilename, "/var/tmp/other.log");
    EXPECT_FALSE(GlobalLogRecycle);
    EXPECT_EQ(GlobalLogSizeMaxKb, -5);
    EXPECT_FALSE(GlobalLogAddStatus || GlobalLogAddWarnings || GlobalLogAddErrors || GlobalLogAddDebug);
    EXPECT_EQ(GlobalLanguage, "Dutch.lng");
    EXPECT_FALSE(GlobalConfirmOverwrite);
    EXPECT_FALSE(GlobalConfirmInterrupt);
    EXPECT_TRUE(GlobalConfirmExit);
}

TEST_F(SettingsTest, ValuesAreStoredWithTheirTypesInTableOrder)
{
    ASSERT_TRUE(RegSettingsWrite());
    const TRegistryStore store(file);
    EXPECT_EQ(store.ValueNames(RegKeyGlobal),
              (QStringList{"ViewStyle", "SortColumn", "SortOrderAZ", "GlobalLastTip", "GlobalFirstStart",
                           "ShowOnlyDeleted"}));
    const QStringList preferences = store.ValueNames(RegKeyPreferences);
    ASSERT_EQ(preferences.size(), 20);
    EXPECT_EQ(preferences.first(), "RecoveryFull");
    EXPECT_EQ(preferences.last(), "ConfirmExit");

    EXPECT_EQ(store.Value(RegKeyGlobal, "ViewStyle")->Type, TRegistryStore::rtBinary);
    EXPECT_EQ(store.ReadBinary(RegKeyGlobal, "ViewStyle"), QByteArray("\x03"));
    EXPECT_EQ(store.ReadBinary(RegKeyPreferences, "RecoveryDestination"), QByteArray("\x01"));
    EXPECT_EQ(store.ReadBinary(RegKeyPreferences, "StartupDefaultAction"), QByteArray(1, '\0'));
    EXPECT_EQ(store.ReadInteger(RegKeyGlobal, "SortOrderAZ"), 1);
    EXPECT_EQ(store.ReadInteger(RegKeyPreferences, "ConfirmExit"), 0);
    EXPECT_EQ(store.ReadString(RegKeyPreferences, "StartupDefaultActionDiskLetter"), "?");
    EXPECT_EQ(store.ReadInteger(RegKeyPreferences, "LogSizeMaxKb"), 1024);
}

TEST_F(SettingsTest, WrongTypesAreIgnoredAndRepairedAtTheNextSave)
{
    {
        TRegistryStore store;
        TRegistryKey global = store.OpenKey(RegKeyGlobal);
        TRegistryKey preferences = store.OpenKey(RegKeyPreferences);
        global.WriteInteger("ViewStyle", 1);
        global.WriteString("SortOrderAZ", "0");
        global.WriteBinary("GlobalLastTip", QByteArray("\x05\x00\x00\x00", 4));
        preferences.WriteString("LogSizeMaxKb", "5");
        preferences.WriteInteger("Language", 7);
        preferences.WriteBinary("StartupDefaultActionDiskLetter", "D");
        preferences.WriteString("RecoveryDestination", "\x02");
        ASSERT_TRUE(store.Save());
    }
    RegSettingsRead();
    EXPECT_EQ(GlobalMainViewStyle, 3);
    EXPECT_TRUE(GlobalMainSortOrderAZ);
    EXPECT_EQ(GlobalLastTip, 0);
    EXPECT_EQ(GlobalLogSizeMaxKb, 1024);
    EXPECT_EQ(GlobalLanguage, "");
    EXPECT_EQ(GlobalStartupDefaultActionDiskLetter, '?');
    EXPECT_EQ(GlobalRecoveryDestination, rdFolder);

    ASSERT_TRUE(RegSettingsWrite());
    const TRegistryStore store;
    EXPECT_EQ(store.ReadBinary(RegKeyGlobal, "ViewStyle"), QByteArray("\x03"));
    EXPECT_EQ(store.ReadInteger(RegKeyGlobal, "SortOrderAZ"), 1);
    EXPECT_EQ(store.ReadInteger(RegKeyGlobal, "GlobalLastTip"), 0);
    EXPECT_EQ(store.ReadInteger(RegKeyPreferences, "LogSizeMaxKb"), 1024);
    EXPECT_EQ(store.ReadString(RegKeyPreferences, "Language"), "");
    EXPECT_EQ(store.ReadString(RegKeyPreferences, "StartupDefaultActionDiskLetter"), "?");
    EXPECT_EQ(store.ReadBinary(RegKeyPreferences, "RecoveryDestination"), QByteArray("\x01"));
}

TEST_F(SettingsTest, SpecialCasesOfTheRead)
{
    auto storeWith = [&](auto fill) {
        TRegistryStore store;
        TRegistryKey key = store.OpenKey(RegKeyPreferences);
        fill(key);
        ASSERT_TRUE(store.Save());
    };

    storeWith([](TRegistryKey& key) { key.WriteString("StartupDefaultActionDiskLetter", ""); });
    RegSettingsRead();
    EXPECT_EQ(GlobalStartupDefaultActionDiskLetter, '?') << "an empty letter keeps the current one";

    storeWith([](TRegistryKey& key) { key.WriteString("StartupDefaultActionDiskLetter", "XYZ"); });
    RegSettingsRead();
    EXPECT_EQ(GlobalStartupDefaultActionDiskLetter, 'X');

    storeWith([](TRegistryKey& key) { key.WriteString("RecoveryDestinationFolder", ""); });
    RegSettingsRead();
    EXPECT_EQ(GlobalRecoveryDestinationFolder, "") << "a stored empty folder is not replaced by the default";

    storeWith([](TRegistryKey& key) { key.WriteBinary("RecoveryDestination", QByteArray("\x02\x00", 2)); });
    RegSettingsRead();
    EXPECT_EQ(GlobalRecoveryDestination, rdFolder) << "more than one byte is ignored";

    storeWith([](TRegistryKey& key) { key.WriteBinary("RecoveryDestination", QByteArray("\x02", 1)); });
    RegSettingsRead();
    EXPECT_EQ(GlobalRecoveryDestination, rdFTP);

    // Ordinals no window can show are unusable values and leave the setting as it was.
    storeWith([](TRegistryKey& key) {
        key.WriteBinary("RecoveryDestination", QByteArray("\x09", 1));
        key.WriteBinary("StartupDefaultAction", QByteArray("\xff", 1));
    });
    GlobalStartupDefaultAction = sdaNothing;
    RegSettingsRead();
    EXPECT_EQ(GlobalRecoveryDestination, rdFTP);
    EXPECT_EQ(GlobalStartupDefaultAction, sdaNothing);
    {
        TRegistryStore store;
        store.OpenKey(RegKeyGlobal).WriteBinary("ViewStyle", QByteArray("\x04", 1));
        ASSERT_TRUE(store.Save());
    }
    RegSettingsRead();
    EXPECT_EQ(GlobalMainViewStyle, 3);
}

TEST_F(SettingsTest, ReadersFollowTheTypeRules)
{
    {
        TRegistryStore store;
        TRegistryKey key = store.OpenKey(RegKeyGlobal);
        key.WriteInteger("Seven", 7);
        key.WriteInteger("Negative", -100);
        key.WriteExpandString("Expand", "%TEMP%/x");
        key.WriteBinary("Two", QByteArray("\xAA\xBB", 2));
        ASSERT_TRUE(store.Save());
    }
    EXPECT_TRUE(RegReadBool("\\Global", "Seven", false)) << "any non-zero integer is true";
    EXPECT_EQ(RegReadInteger("\\Global", "Negative", 0), -100);
    EXPECT_EQ(RegReadInteger(RegKeyGlobal, "Negative", 0), -100) << "a full key path works too";
    EXPECT_EQ(RegReadInteger("\\global", "negative", 0), -100);
    EXPECT_EQ(RegReadInteger("\\Preferences", "Negative", 3), 3);
    EXPECT_EQ(RegReadString("\\Global", "Expand", "d"), "%TEMP%/x");
    EXPECT_EQ(RegReadString("\\Global", "Missing", "d"), "d");

    unsigned char buffer[4] = {1, 2, 3, 4};
    RegReadBinaryData("\\Global", "Two", buffer, 1);
    EXPECT_EQ(buffer[0], 1) << "a value larger than the buffer is ignored";
    RegReadBinaryData("\\Global", "Two", buffer, 4);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(buffer[1], 0xBB);
    EXPECT_EQ(buffer[2], 3) << "the rest of the buffer keeps what it held";
    RegReadBinaryData("\\Global", "Seven", buffer, 4);
    EXPECT_EQ(buffer[0], 0xAA);

    EXPECT_TRUE(RegWriteInteger("\\Global", "Written", 9));
    EXPECT_EQ(RegReadInteger("\\Global", "Written", 0), 9);
    EXPECT_EQ(RegReadInteger("\\Global", "Seven", 0), 7) << "a single write keeps the other values";
}

TEST_F(SettingsTest, WriteKeepsOtherKeysAndFailsWithoutDamage)
{
    {
        TRegistryStore store;
        store.OpenKey(RegKeyMainWindow).WriteInteger("FoldersPanelSize", 209);
        ASSERT_TRUE(store.Save());
    }
    ASSERT_TRUE(RegSettingsWrite());
    EXPECT_EQ(TRegistryStore().ReadInteger(RegKeyMainWindow, "FoldersPanelSize"), 209);

    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    GlobalLanguage = QString(20000, 'x');
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit lowered = previous;
    lowered.rlim_cur = before.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    const bool saved = RegSettingsWrite();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);

    EXPECT_FALSE(saved);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
}

TEST_F(SettingsTest, ACopyIsEditedApartAndCommittedWhole)
{
    TSettingsCopy copy = TSettingsCopy::Current();
    copy.Set(GlobalLogEnable, true);
    copy.Set(GlobalRecoveryDestination, rdFTP);
    copy.Set(GlobalLanguage, QStringLiteral("Dutch.lng"));
    EXPECT_FALSE(GlobalLogEnable) << "the settings stay as they were until the copy is committed";
    EXPECT_EQ(copy.Get(GlobalRecoveryDestination), rdFTP);

    setEverySettingAwayFromItsDefault();
    const TSettingsCopy changed = TSettingsCopy::Current();
    copy.Commit();
    EXPECT_TRUE(GlobalLogEnable);
    EXPECT_EQ(GlobalRecoveryDestination, rdFTP);
    EXPECT_EQ(GlobalLanguage, "Dutch.lng");
    EXPECT_EQ(GlobalMainViewStyle, 3) << "every other setting comes from the copy too";
    changed.Commit();
    EXPECT_EQ(GlobalStartupDefaultActionDiskLetter, 'E');
    EXPECT_EQ(GlobalLogSizeMaxKb, -5);
}

TEST_F(SettingsTest, FtpPasswordIsNeverWrittenToTheStore)
{
    EXPECT_EQ(RemoveUrlPassword(QStringLiteral("ftp://joe:s3cr:et@host:21/dir?x@y")),
              QStringLiteral("ftp://joe@host:21/dir?x@y"));
    EXPECT_EQ(RemoveUrlPassword(QStringLiteral("ftp://host:21/a:b@c")),
              QStringLiteral("ftp://host:21/a:b@c"));
    EXPECT_EQ(RemoveUrlPassword(QStringLiteral("ftp://")), QStringLiteral("ftp://"));

    GlobalRecoveryDestinationFTP = QStringLiteral("ftp://joe:secret@example.org/in");
    ASSERT_TRUE(RegSettingsWrite());
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("secret"));
    RegSettingsRead();
    EXPECT_EQ(GlobalRecoveryDestinationFTP, QStringLiteral("ftp://joe@example.org/in"));
}
