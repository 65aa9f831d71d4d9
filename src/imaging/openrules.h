#pragma once

#include <QString>
#include <QStringList>

// The rules of the Open and Save As windows that do not need a window.
namespace openrules {

// The file types offered by the Open window, in list order, and the graphics pattern behind
// the first of them.
QStringList openTypes();
QString allGraphicsPattern();
// The pattern of a type entry: the graphics pattern for entry 0, otherwise the five characters
// after "(" less a final ")".
QString patternOfOpenType(int index);

// The types offered by the Save As window.
QStringList saveTypes();
// The file name after choosing a Save As type.
QString nameAfterTypeChoice(const QString &name, const QString &type);
// The Append button shows for TIFF and DCX names only.
bool appendAllowed(const QString &name);
// A name passes when its first dot stands fourth from the end: a three-letter extension
// and no other dot.
bool hasFileFormat(const QString &name);
// Where Save As writes: a name that is a path of its own wins over the directory list.
QString saveTarget(const QString &directory, const QString &name);
// The path the Open window hands back: directory, one separator, the typed name.
QString openTarget(const QString &directory, const QString &name);

} // namespace openrules
