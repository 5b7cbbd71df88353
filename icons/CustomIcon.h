#pragma once

#include <QString>

// The custom file icon of a saved document: an image chosen by the sequence type (gBioProperty), copied
// once into the user's data folder and named as the file's GIO "metadata::custom-icon". File managers of
// the GNOME family show it; the value lives in the user's gvfs metadata store, keyed by the file's path.
namespace CustomIcon {

// The image resource of a sequence type: "AaImage.png" (1), "OtherImage.png" (2), "PlasmidImage.png" (3),
// "NtImage.png" for 0 and any other value.
QString imageNameForBioProperty(qint64 bioProperty);
// The theme icon of the type's documents ("application-x-alignarix-dna" and its kin).
QString iconNameForBioProperty(qint64 bioProperty);

// The folder the images are copied into: <user data>/Alignarix/icons.
QString imageFolder();
// The type's image in imageFolder(), copied there from the resources when it is not there yet.
// Empty (and *why set) when the resource is missing or the folder cannot be written.
QString installedImage(qint64 bioProperty, QString* why);

// Sets the image as the custom icon of the file at path. False (and *why set) when there is no session
// bus, no gvfs, or the metadata store refuses it; the file itself is never touched.
bool setCustomIcon(const QString& path, const QString& imagePath, QString* why);

// The custom icon named for the file at path (a file URI), empty when there is none or it cannot be read.
QString customIconOf(const QString& path);

} // namespace CustomIcon
