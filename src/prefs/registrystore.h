#pragma once

#include "assocstore.h"

#include <memory>

class QSettings;

// The associations under the current user's Classes and Explorer branches
// of the Windows registry, reached through a QSettings opened on
// "HKEY_CURRENT_USER\Software" in the native format, where a last element
// "Default" is the unnamed value of the key before it. For an extension E
// with prog-id "Varnel" + E:
//   Classes/E/Default                         the prog-id E opens with
//   Classes/<prog-id>/shell/open/command/Default
//   Classes/<prog-id>/DefaultIcon/Default
//   Microsoft/Windows/CurrentVersion/Explorer/FileExts/E/UserChoice/Progid
// Tests hand it an INI file with the same keys instead.
class RegistryStore : public AssocStore
{
public:
    explicit RegistryStore(std::unique_ptr<QSettings> settings);
    ~RegistryStore() override;

    bool isWritable() override;
    QString handlerId(const QString &ext) const override;
    QStringList companions(const QString &ext) const override;
    QString defaultValue(const QString &ext) override;
    bool valueNames(const QString &value, const QString &id) const override;
    void setDefault(const QString &ext, const QString &value) override;
    void removeDefault(const QString &ext) override;
    bool hasHandler(const QString &ext) override;
    void writeHandler(const QString &ext) override;
    QString userChoice(const QString &ext) override;
    void removeUserChoice(const QString &ext) override;
    bool flush() override;

    static QString extDefaultKey(const QString &ext);
    static QString openCommandKey(const QString &ext);
    static QString defaultIconKey(const QString &ext);
    static QString userChoiceKey(const QString &ext);
    static QString userChoiceProgIdKey(const QString &ext);
    // The open command: the executable in quotes, then "%1" in quotes.
    static QString openCommand();
    // The icons folder beside the executable, this extension's .ico, index 0.
    static QString iconValue(const QString &ext);

protected:
    // Deletes a whole key with what lies under it. The registry may refuse
    // (Explorer protects its per-user choice); the stand-in of the tests
    // refuses the keys it protects.
    virtual void removeKey(const QString &key);
    QSettings &settings() { return *store; }

private:
    std::unique_ptr<QSettings> store;
};
