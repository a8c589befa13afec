/*
 * Reads one URL into a byte array with a blocking libcurl transfer. DownloadUrl sets up the handle
 * and runs it; meanwhile libcurl calls Append with the pieces of the body and ReportProgress with
 * the byte counts. Either callback can end the transfer by its return value, and DownloadUrl then
 * returns an error text without the partial data.
 */
#include "viewer/app/frame/download.h"

#include <curl/curl.h>

#include <QUrl>
#include <array>
#include <memory>

namespace skylarq {
namespace {

constexpr qsizetype kMaxBytes = qsizetype{1} << 31;  // an endless stream must not take all memory
constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
constexpr auto kProtocols = "http,https,ftp,ftps";

size_t Append(const char* bytes, size_t size, size_t count, void* context) {
  auto& data = *static_cast<QByteArray*>(context);
  const size_t total = size * count;
  const auto length = static_cast<qsizetype>(total);
  // Compared by subtraction, so that no sum can overflow. Taking fewer bytes than were offered
  // makes libcurl stop with a write error.
  if (length > kMaxBytes - data.size()) return 0;
  try {
    data.append(bytes, length);
  } catch (const std::bad_alloc&) {
    // An exception must not travel through libcurl's C code.
    return 0;
  }
  return size * count;
}

int ReportProgress(void* context, curl_off_t total, curl_off_t done, curl_off_t /*toUpload*/, curl_off_t /*uploaded*/) {
  auto& progress = *static_cast<JobControl*>(context);
  progress.Report(done, total);
  // Any value but zero aborts the transfer.
  return progress.IsCancelled() ? -1 : 0;
}

}  // namespace

Download DownloadUrl(const QString& url, JobControl& progress) {
  // A static local is initialised once, even when several threads arrive together.
  static const CURLcode started = curl_global_init(CURL_GLOBAL_ALL);
  std::array<char, CURL_ERROR_SIZE> detail{};
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(started == CURLE_OK ? curl_easy_init() : nullptr,
                                                                   curl_easy_cleanup);
  if (!handle) return {.error = curl_easy_strerror(CURLE_FAILED_INIT)};

  QByteArray data;
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, QUrl(url).toEncoded().constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Progress calls are off by default, and without them a cancel would go unnoticed.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail.data());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &data);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);

  const CURLcode result = curl_easy_perform(curl);
  if (result == CURLE_OK) return {.data = data};
  return {.error = detail.front() != '\0' ? detail.data() : curl_easy_strerror(result)};
}

}  // namespace skylarq
