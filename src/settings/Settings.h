#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

class TRegistryStore;

// Where recovered files go by default.
enum TRecoveryDestination : uint8_t
{
    rdMemory = 0,
    rdFolder = 1,
    rdFTP = 2,
    rdEmail = 3
};
// What the program does when it starts.
enum TStartupDefaultAction : uint8_t
{
    sdaSelectDisk = 0,
    sdaSystem = 1,
    sdaDriveLetter = 2,
    sdaNothing = 3
};

// Key paths in the per-user store. Each is absolute; RegKeyMainWindow, RegKeyGlobal and
// RegKeyPreferences are RegKeyBase followed by "\Main", "\Global" and "\Preferences".
inline const QString RegKeyBase = QStringLiteral("\\Software\\Tollmark\\Brevant Professional");
inline const QString RegKeyMainWindow = RegKeyBase + QStringLiteral("\\Main");
inline const QString RegKeyGlobal = RegKeyBase + QStringLiteral("\\Global");
inline const QString RegKeyPreferences = RegKeyBase + QStringLiteral("\\Preferences");

// The user's settings, read once at start (RegSettingsRead) and written at exit
// (RegSettingsWrite); windows change them directly.
extern uint8_t GlobalMainViewStyle; // 0 large icons, 1 small icons, 2 list, 3 details
extern int GlobalMainSortColumn;
extern bool GlobalMainSortOrderAZ;
extern int GlobalLastTip;
extern bool GlobalFirstStart;
extern bool GlobalShowOnlyDeleted;
extern bool GlobalRecoveryFull;
extern TRecoveryDestination GlobalRecoveryDestination;
extern QString GlobalRecoveryDestinationFolder;
extern QString GlobalRecoveryDestinationFTP;
extern QString GlobalRecoveryDestinationEmail;
extern bool GlobalStartupShowSplash;
extern TStartupDefaultAction GlobalStartupDefaultAction;
extern QChar GlobalStartupDefaultActionDiskLetter; // "?" while none is chosen
extern bool GlobalLogEnable;
extern QString GlobalLogFilename;
extern bool GlobalLogRecycle;
extern int GlobalLogSizeMaxKb;
extern bool GlobalLogAddStatus;
extern bool GlobalLogAddWarnings;
extern bool GlobalLogAddErrors;
extern bool GlobalLogAddDebug;
extern QString GlobalLanguage;
extern bool GlobalConfirmOverwrite;
extern bool GlobalConfirmInterrupt;
extern bool GlobalConfirmExit;

// Typed reads of one value. subKey is a path below RegKeyBase such as "\Global", or a
// full path beginning with RegKeyBase. None of them fails: a missing value, or one of
// another type, gives the default. The overloads without a store read the store file.
//
// The buffer is filled only from a binary (or untyped) value no larger than size bytes;
// otherwise it keeps what it held.
void RegReadBinaryData(const TRegistryStore& store, const QString& subKey, const QString& name, void* buffer,
                       int size);
void RegReadBinaryData(const QString& subKey, const QString& name, void* buffer, int size);
// A REG_DWORD as a signed 32-bit integer.
int RegReadInteger(const TRegistryStore& store, const QString& subKey, const QString& name, int defaultValue);
int RegReadInteger(const QString& subKey, const QString& name, int defaultValue);
// A REG_DWORD; any non-zero value is true.
bool RegReadBool(const TRegistryStore& store, const QString& subKey, const QString& name, bool defaultValue);
bool RegReadBool(const QString& subKey, const QString& name, bool defaultValue);
// A REG_SZ or REG_EXPAND_SZ (unexpanded); a stored empty text is returned as it is.
QString RegReadString(const TRegistryStore& store, const QString& subKey, const QString& name,
                      const QString& defaultValue);
QString RegReadString(const QString& subKey, const QString& name, const QString& defaultValue);

// Typed writes of one value. The store overloads change the store in memory (false only
// for an unusable key path); the others save the store file at once and return false
// when it could not be written.
bool RegWriteBinaryData(TRegistryStore& store, const QString& subKey, const QString& name, const void* data,
                        int size);
bool RegWriteBinaryData(const QString& subKey, const QString& name, const void* data, int size);
bool RegWriteInteger(TRegistryStore& store, const QString& subKey, const QString& name, int value);
bool RegWriteInteger(const QString& subKey, const QString& name, int value);
bool RegWriteBool(TRegistryStore& store, const QString& subKey, const QString& name, bool value);
bool RegWriteBool(const QString& subKey, const QString& name, bool value);
bool RegWriteString(TRegistryStore& store, const QString& subKey, const QString& name, const QString& value);
bool RegWriteString(const QString& subKey, const QString& name, const QString& value);

// Reads every setting; values that are missing or unusable get their defaults.
void RegSettingsRead();
void RegSettingsRead(const TRegistryStore& store);
// Writes every setting with its type and saves the store file in one atomic step.
// Returns false, leaving the previous file untouched, when the file cannot be written.
bool RegSettingsWrite();
bool RegSettingsWrite(TRegistryStore& store);

// The address without the password of its user part: "ftp://user:secret@host/dir" gives
// "ftp://user@host/dir". Texts without one come back unchanged. The FTP destination is
// stored this way, so no password reaches the store file.
QString RemoveUrlPassword(const QString& url);

// Puts every setting back to the value it has when the program starts.
void resetSettingsToInitialValues();

// The value of one setting; ordinal settings are held as their byte.
using TSettingValue = std::variant<bool, int, uint8_t, QString, QChar>;

// A copy of every setting, which a dialog edits and commits when the user confirms.
// A setting is named by its variable: copy.Set(GlobalLogEnable, true).
class TSettingsCopy
{
public:
    // The settings as they are now.
    static TSettingsCopy Current();
    // Makes the copy's values the settings.
    void Commit() const;

    template<typename T> T Get(const T& setting) const
    {
        const int index = indexOf(&setting);
        if (index < 0)
            return setting;
        if constexpr (std::is_enum_v<T>)
            return static_cast<T>(std::get<uint8_t>(m_values[size_t(index)]));
        else
            return std::get<T>(m_values[size_t(index)]);
    }
    template<typename T> void Set(const T& setting, T newValue)
    {
        const int index = indexOf(&setting);
        if (index < 0)
            return;
        if constexpr (std::is_enum_v<T>)
            m_values[size_t(index)] = static_cast<uint8_t>(newValue);
        else
            m_values[size_t(index)] = std::move(newValue);
    }

private:
    // The table row of the setting whose variable is at setting; -1 for none.
    int indexOf(const void* setting) const;

    std::vector<TSettingValue> m_values;
};
