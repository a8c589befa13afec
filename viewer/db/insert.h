#pragma once

#include <QList>
#include <optional>

#include "viewer/db/session.h"
#include "viewer/document/image_document.h"

namespace skylarq {
class Shell;
}

namespace skylarq::db {

// The bytes that stand for a document in the database: the picture with its calibration and measurements, in the
// format of its file (or of the stored file it came from), or as PNG when it has none. The file name is the document's,
// without its folder. Nothing after a failure, with `error` saying why, or empty for an encoding that threw, which the
// user has been told of.
std::optional<StoredFile> DocumentFile(Shell& shell, const ImageDocument& document, QString& error,
                                       const QString& storedName = {});

// The pictures of the active window that can become a record, in the order of its tiles, with a chosen tile of the
// live video, which refuses to be filed; none when there is no picture among them, or one has no image.
QList<DocumentPtr> InsertableDocuments(Shell& shell);

// Files these pictures as one record, with the values the user gives its columns: the blob ids of the pictures, in
// their order, or nothing when nothing was stored.
std::optional<std::vector<std::string>> InsertRecord(Shell& shell, Session& session,
                                                     const QList<DocumentPtr>& documents);

}  // namespace skylarq::db
