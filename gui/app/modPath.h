// modPath: file paths between the file system and Qt's widgets.
//
// A path on Linux is bytes, in whatever encoding the file's maker used; a Qt
// text is Unicode. A path shown in a widget keeps its bytes beside its text,
// so a name that is not UTF-8 (Latin-1, say) is opened as the file system
// holds it and shown with replacement characters. A path that Qt itself
// hands over (a file dialog's choice) has lost its bytes; PathFromQt finds
// them again, folder by folder, among the names the file system holds.
#pragma once

#include <QString>

#include <string>

class QLineEdit;
class QListWidgetItem;

// The path as shown: its UTF-8, with a replacement character for each byte that is not.
QString ShownPath(const std::string& Path);

// The bytes of a path Qt gives: its UTF-8 when that names something or holds
// no replacement character; else the name on disk whose shown form it is
// (the first, when several are), component by component; else its UTF-8.
std::string PathFromQt(const QString& Path);

// A field that shows Path and keeps its bytes until the user edits the text.
void SetPathField(QLineEdit* Field, const std::string& Path);
// The bytes set by SetPathField while the text is as it was set; else PathFromQt of the text.
std::string PathField(const QLineEdit* Field);

// A list entry that shows Path and keeps its bytes.
QListWidgetItem* NewPathItem(const std::string& Path);
// The bytes of an entry made by NewPathItem; else PathFromQt of its text.
std::string ItemPath(const QListWidgetItem* Item);

// The bytes of a dropped local file's URL (its percent-encoded path decoded), exact.
std::string PathFromUrlPath(const QByteArray& EncodedPath);
