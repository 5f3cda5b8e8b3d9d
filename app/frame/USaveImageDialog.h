#pragma once
// The Save Image As dialog: the file types it lists, the request it is opened with and the station's
// own dialog. Save Project As asks through the same request.

#include <QString>
#include <QStringList>

#include <array>

// One entry of the Save Image As dialog's filter list, in the order of the file type numbers: the
// index of the entry is the file type the chosen name is given.
struct TImageFilter {
    const char* Name;
    const char* Pattern;
};
extern const std::array<TImageFilter, 12> SaveImageFilters;
// "Name (*.ext)" of every entry, in order.
QStringList SaveImageFilterTexts();

// What the Save Image As dialog is opened with.
struct TSaveImageRequest {
    QString Title;
    QStringList Filters;
    int FilterIndex = 0;
    QString InitialFolder;
};

// The station's dialog: a non-native file dialog listing names without regard to case. True with the
// chosen name and the index of the chosen filter; false when cancelled.
bool ExecuteSaveImageDialog(const TSaveImageRequest& Request, QString& FileName, int& FilterIndex);
