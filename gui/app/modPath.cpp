/*
 * Carries byte paths through Qt texts and back. SetPathField and NewPathItem store the bytes on
 * the widget or entry, under keys private to this code, and PathField and ItemPath read them.
 * Where no usable bytes are stored, both readers fall back on PathFromQt, which searches the disk.
 */
#include "modPath.h"

#include <QByteArray>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QVariant>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

constexpr const char* BytesProperty = "torvanelPathBytes";
constexpr const char* ShownProperty = "torvanelPathShown";
constexpr int BytesRole = Qt::UserRole + 1;

// Uses lstat rather than stat, so a symbolic link whose target is gone still counts as a name on
// disk.
bool Names(const std::string& Path) {
    struct stat st;
    return !Path.empty() && ::lstat(Path.c_str(), &st) == 0;
}

}  // namespace

QString ShownPath(const std::string& Path) { return QString::fromUtf8(Path.data(), static_cast<qsizetype>(Path.size())); }

std::string PathFromQt(const QString& Path) {
    const std::string utf8 = Path.toStdString();
    // A replacement character can be a real part of a UTF-8 name, so the disk is asked before any
    // search.
    if (!Path.contains(QChar::ReplacementCharacter) || Names(utf8)) return utf8;
    // Each component that shows a replacement character stands for a name
    // on disk that is not UTF-8: the folder so far is listed to find it.
    const QStringList parts = Path.split('/');
    // A relative path starts empty and its first folder is listed as ".", which keeps the result
    // relative.
    std::filesystem::path found = Path.startsWith('/') ? std::filesystem::path("/") : std::filesystem::path();
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        if (!part.contains(QChar::ReplacementCharacter)) {
            found /= part.toStdString();
            continue;
        }
        std::filesystem::path match;
        std::error_code ec;
        // The error_code forms keep an unreadable folder from throwing: the loop ends, match stays
        // empty and the plain UTF-8 is returned.
        for (std::filesystem::directory_iterator at(found.empty() ? "." : found, ec), end; !ec && at != end;
             at.increment(ec)) {
            if (ShownPath(at->path().filename().native()) == part) {
                match = at->path().filename();
                break;
            }
        }
        if (match.empty()) return utf8;
        found /= match;
    }
    return found.native();
}

void SetPathField(QLineEdit* Field, const std::string& Path) {
    const QString shown = ShownPath(Path);
    Field->setText(shown);
    Field->setProperty(BytesProperty, QByteArray(Path.data(), static_cast<qsizetype>(Path.size())));
    // Kept so that PathField can tell an edit by comparing texts; typing the same text again
    // brings the stored bytes back into use.
    Field->setProperty(ShownProperty, shown);
}

std::string PathField(const QLineEdit* Field) {
    const QVariant bytes = Field->property(BytesProperty);
    if (bytes.isValid() && Field->property(ShownProperty).toString() == Field->text())
        return bytes.toByteArray().toStdString();
    return PathFromQt(Field->text());
}

QListWidgetItem* NewPathItem(const std::string& Path) {
    const QString shown = ShownPath(Path);
    auto* item = new QListWidgetItem(shown);
    // Only a name that is not UTF-8 needs its bytes beside it: a list of
    // many thousands stays as light as its texts.
    if (shown.toStdString() != Path) item->setData(BytesRole, QByteArray(Path.data(), static_cast<qsizetype>(Path.size())));
    return item;
}

std::string ItemPath(const QListWidgetItem* Item) {
    const QVariant bytes = Item->data(BytesRole);
    if (bytes.isValid()) return bytes.toByteArray().toStdString();
    return PathFromQt(Item->text());
}

std::string PathFromUrlPath(const QByteArray& EncodedPath) { return QByteArray::fromPercentEncoding(EncodedPath).toStdString(); }
