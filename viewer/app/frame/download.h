#pragma once

#include <QByteArray>
#include <QString>

#include "viewer/base/jobs.h"

namespace skylarq {

struct Download {
  QByteArray data;
  QString error;  ///< empty on success
};

/// Fetches an http, https or ftp URL into memory. It blocks, so call it on a worker thread. An error page of the
/// server is a failure, and so is a cancelled transfer.
Download DownloadUrl(const QString& url, JobControl& progress);

}  // namespace skylarq
