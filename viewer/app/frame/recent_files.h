#pragma once

#include <QStringList>

/// The files that were opened or saved last, newest first, as many as the user wants kept.
namespace skylarq::recent_files {

QStringList List();
void Add(const QString& path);
void Remove(const QString& path);
/// Forgets the entries beyond the number to keep.
void Trim();
void Clear();

}  // namespace skylarq::recent_files
