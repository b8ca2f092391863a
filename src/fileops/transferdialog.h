#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;

// Asks for the folder Copy to Folder or Move to Folder puts files into: the
// last destinations are offered again (kept in the settings, most recent
// first), any other is typed or chosen in the desktop's folder chooser. Once
// accepted, folder() is an existing folder and heads the remembered list.
// Runs on the stack of the command.
class TransferDialog : public QDialog
{
    Q_OBJECT

public:
    // Most destinations remembered.
    static constexpr int rememberedLimit = 8;

    TransferDialog(const QString &title, int fileCount, QWidget *parent = nullptr);

    QString folder() const;
    void setFolder(const QString &path);
    // The remembered destinations, most recent first, those gone left out.
    static QStringList rememberedFolders();
    static void remember(const QString &folder);

public slots:
    void accept() override;

private:
    void browse();

    QComboBox *choice = nullptr;
};
