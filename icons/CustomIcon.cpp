/*
 * Picks an image and a theme icon name from a document's sequence type and attaches the image to a
 * saved file. The path that installedImage returns, after copying the picture out of the program's
 * resources if needed, is what setCustomIcon takes; it stores the path as a URI in the file's GIO
 * metadata, and customIconOf reads that back. The GIO code is built only where ALIGNARIX32 is
 * defined; elsewhere setting returns false with a reason and reading returns an empty string.
 */
#include "icons/CustomIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#if defined(ALIGNARIX32)
#include <gio/gio.h>
#endif

namespace CustomIcon {

namespace {
// Both members point to string literals, so they stay valid after the struct is returned by value.
struct TypeIcon {
    const char* image;
    const char* icon;
};

TypeIcon typeIcon(qint64 bioProperty) {
    switch (bioProperty) {
    case 1:
        return {"AaImage.png", "application-x-alignarix-protein"};
    case 2:
        return {"OtherImage.png", "application-x-alignarix-other"};
    case 3:
        return {"PlasmidImage.png", "application-x-alignarix-plasmid"};
    default:
        return {"NtImage.png", "application-x-alignarix-dna"};
    }
}
} // namespace

QString imageNameForBioProperty(qint64 bioProperty) {
    return QString::fromLatin1(typeIcon(bioProperty).image);
}

QString iconNameForBioProperty(qint64 bioProperty) {
    return QString::fromLatin1(typeIcon(bioProperty).icon);
}

QString imageFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Alignarix/icons");
}

QString installedImage(qint64 bioProperty, QString* why) {
    const QString name = imageNameForBioProperty(bioProperty);
    QFile resource(QStringLiteral(":/icons/") + name);
    if (!resource.open(QIODevice::ReadOnly)) {
        if (why) *why = QStringLiteral("no image ") + name;
        return {};
    }
    // A target that does not exist reports size 0, so it takes the copying path like one of
    // another size.
    const QString target = imageFolder() + QLatin1Char('/') + name;
    // Copied once; a copy of another size (cut off, or from an older build) is replaced.
    if (QFileInfo(target).size() == resource.size()) return target;
    QSaveFile out(target);
    // The folder comes first, because QSaveFile opens its temporary file beside the target. Only
    // commit() puts the new image in place, so a failed write leaves an earlier copy as it was.
    if (!QDir().mkpath(imageFolder()) || !out.open(QIODevice::WriteOnly) || out.write(resource.readAll()) < 0 ||
        !out.commit()) {
        if (why) *why = QStringLiteral("cannot write ") + target;
        return {};
    }
    return target;
}

#if defined(ALIGNARIX32)
namespace {
// GDBus would otherwise try to start a bus of its own (autolaunch), which a save must not wait for.
bool sessionBusAvailable() {
    // Either sign is enough: the address variable, or an entry named "bus" in the runtime folder.
    // No connection is tried here.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}
} // namespace

bool setCustomIcon(const QString& path, const QString& imagePath, QString* why) {
    if (!sessionBusAvailable()) {
        if (why) *why = QStringLiteral("no session bus");
        return false;
    }
    // The path is made absolute because the stored URI is read later without this process's
    // working folder; toEncoded() escapes it, a space becoming %20.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(imagePath).absoluteFilePath()).toEncoded();
    GFile* file = g_file_new_for_path(QFile::encodeName(path).constData());
    GError* error = nullptr;
    const bool ok = g_file_set_attribute_string(file, "metadata::custom-icon", uri.constData(), G_FILE_QUERY_INFO_NONE,
                                                nullptr, &error);
    // The message is copied into a QString before the error that owns it is freed.
    if (!ok && why) *why = error ? QString::fromUtf8(error->message) : QStringLiteral("not set");
    if (error) g_error_free(error);
    g_object_unref(file);
    return ok;
}

QString customIconOf(const QString& path) {
    if (!sessionBusAvailable()) return {};
    GFile* file = g_file_new_for_path(QFile::encodeName(path).constData());
    GFileInfo* info = g_file_query_info(file, "metadata::custom-icon", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    QString value;
    if (info) {
        // The string belongs to info, so it is copied before info is released.
        if (const char* s = g_file_info_get_attribute_string(info, "metadata::custom-icon"))
            value = QString::fromUtf8(s);
        g_object_unref(info);
    }
    g_object_unref(file);
    return value;
}
#else
// The 64-bit build sets no custom icons.
bool setCustomIcon(const QString&, const QString&, QString* why) {
    if (why) *why = QStringLiteral("no custom icons in this build");
    return false;
}

QString customIconOf(const QString&) {
    return {};
}
#endif

} // namespace CustomIcon
