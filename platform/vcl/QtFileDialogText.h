// The texts of the programs' file dialogs: the filter list Qt is given,
// and the columns of the file list in Japanese, whatever the session's
// locale (Qt formats sizes and dates in the system locale and names
// folders in English).
#pragma once
#include <QStringList>

class QFileDialog;

// "CSVファイル(*.csv)|*.csv|すべて(*.*)|*.*" -> one entry per pair; a
// description that already ends with its patterns in parentheses is
// taken as it is, any other gets them appended.
QStringList FileDialogFilters(const QString& filter);

// Shows the dialog's file list with Japanese headers, sizes ("バイト",
// "KB", "MB", "GB"), types ("フォルダー", "CSV ファイル") and dates
// ("2026/12/15 09:30").
void UseJapaneseFileColumns(QFileDialog* dialog);
