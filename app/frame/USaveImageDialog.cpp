/*
 * Builds the Save Image As filter texts from a fixed table and runs a non-native Qt save dialog
 * with them. SaveImageFilterTexts turns each table entry into "Name (pattern)" text, which callers
 * pass as the request's Filters. ExecuteSaveImageDialog preselects the requested filter and hands
 * back the chosen file and filter index through its output parameters.
 */
#include "app/frame/USaveImageDialog.h"

#include <QDir>
#include <QFileDialog>

const std::array<TImageFilter, 12> SaveImageFilters = {{
    {"All files", "*.*"},
    {"BitMap image", "*.bmp"},
    {"Jpeg image", "*.jpg"},
    {"Pcx image", "*.pcx"},
    {"Tiff image", "*.tif"},
    {"Wmf image", "*.wmf"},
    {"Emf image", "*.emf"},
    {"Gif image", "*.gif"},
    {"Png image", "*.png"},
    {"Ico image", "*.ico"},
    {"Cur image", "*.cur"},
    {"Universal Program", "*.knf"},
}};

QStringList SaveImageFilterTexts() {
    QStringList list;
    for (const TImageFilter& f : SaveImageFilters)
        list << QStringLiteral("%1 (%2)").arg(QLatin1String(f.Name), QLatin1String(f.Pattern));
    return list;
}

bool ExecuteSaveImageDialog(const TSaveImageRequest& Request, QString& FileName, int& FilterIndex) {
    QFileDialog dialog(nullptr, Request.Title, Request.InitialFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Names are listed without regard to the case of their extensions.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters(Request.Filters);
    // An index outside the request's list is ignored, and no filter is preselected.
    if (Request.FilterIndex >= 0 && Request.FilterIndex < Request.Filters.size())
        dialog.selectNameFilter(Request.Filters[Request.FilterIndex]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().first();
    // The chosen filter is looked up among the request's own texts; if it is not found (-1), the
    // index falls back to 0, the first entry.
    FilterIndex = int(Request.Filters.indexOf(dialog.selectedNameFilter()));
    if (FilterIndex < 0)
        FilterIndex = 0;
    return true;
}
