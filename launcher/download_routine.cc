#include "launcher/download_routine.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "launcher/download_manager.h"
#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "launcher/sys_data_mgr.h"
#include "platform/core/errors.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/world.h"
#include "platform/files/files.h"
#include "platform/text/format.h"

namespace Main {

namespace fs = std::filesystem;

namespace download_detail {

std::optional<ResPackInfoEntity> GetResPackInfo(std::string_view fileUrl) {
  auto rm = MainEntry::ResourceManager();
  if (!rm) return std::nullopt;
  return rm->GetResPackInfo(fileUrl);
}

std::optional<std::string> FinalPath(std::string_view fileUrl) {
  auto rm = MainEntry::ResourceManager();
  if (!rm) return std::nullopt;
  auto p = Net::CheckedJoin(fs::path(rm->LocalFilePath()), fileUrl);
  if (!p) return std::nullopt;
  return p->string();
}

std::optional<ResPackInfoEntity> Resolve(std::string_view fileUrl) {
  auto info = GetResPackInfo(fileUrl);
  if (!info || !FinalPath(fileUrl)) {
    MainEntry::LogError(LogCategory::Resource, "无效资源包=>" + std::string(fileUrl));
    return std::nullopt;
  }
  return info;
}

}  // namespace download_detail

namespace {

Engine::World& RunningWorld() {
  Engine::World* world = Engine::World::Running();
  if (world == nullptr) throw Net::InvalidOperationError("No engine world is running.");
  return *world;
}

uint64_t ParseContentLength(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  uint64_t v = 0;
  const char* end = text->data() + text->size();
  auto [p, ec] = std::from_chars(text->data(), end, v);
  if (ec != std::errc() || p != end) return 0;
  return v;
}

std::optional<uint64_t> FileLength(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  auto n = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<uint64_t>(n);
}

// The file's length is `size` and its MD5 is `md5` (ignoring case).
bool FileMatches(const std::string& path, uint64_t size, std::string_view md5) {
  auto len = FileLength(path);
  if (!len || *len != size) return false;
  try {
    auto d = Net::Md5OfFile(path);
    return Md5Equals(Net::ToHexLower(d), md5);
  } catch (const Net::GeneralError&) {
    return false;
  }
}

int32_t ManagerRetry() {
  auto d = MainEntry::Download();
  return d ? d->Retry() : 0;
}

int32_t ManagerFlushSize() {
  auto d = MainEntry::Download();
  return d ? d->FlushSize() : 0;
}

}  // namespace

DownloadRoutine::~DownloadRoutine() { Reset(); }

void DownloadRoutine::BeginDownload(std::string_view fileUrl, const ResPackInfoEntity& resPackInfo,
                                    OnUpdateCallback onUpdate, OnCompleteCallback onComplete) {
  Reset();
  m_CurrFileUrl = std::string(fileUrl);
  m_CurrResPackInfo = resPackInfo;
  m_OnUpdate = std::move(onUpdate);
  m_OnComplete = std::move(onComplete);
  m_CurrRetry = 0;
  m_CompleteWithoutRequest = false;
  m_Failed = false;
  auto finalPath = download_detail::FinalPath(m_CurrFileUrl);
  if (!finalPath) {
    // A name that would leave the writable folder: never downloaded.
    MainEntry::LogError(LogCategory::Resource, "无效资源包=>" + m_CurrFileUrl);
    m_Failed = true;
    m_DownloadLocalFilePath.clear();
    return;
  }
  m_FinalFilePath = *finalPath;
  std::error_code ec;
  if (fs::is_regular_file(m_FinalFilePath, ec)) fs::remove(m_FinalFilePath, ec);
  m_DownloadLocalFilePath = m_FinalFilePath + ".temp";
  DownloadInner();
}

std::string DownloadRoutine::DownloadUrl() const {
  std::string base;
  if (auto data = MainEntry::Data())
    if (auto config = data->CurrChannelConfig()) base = config->RealSourceUrl();
  return Net::Format("{0}{1}", base, m_CurrFileUrl);
}

void DownloadRoutine::DownloadInner() {
  WaitHash();
  auto& prefs = RunningWorld().GetPreferences();
  auto length = FileLength(m_DownloadLocalFilePath);
  if (length) {
    const bool sameBundle =
        prefs.HasKey(m_CurrFileUrl) && Md5Equals(prefs.GetString(m_CurrFileUrl), m_CurrResPackInfo.MD5);
    if (sameBundle && *length < m_CurrResPackInfo.Size) {
      m_FileStream = std::fopen(m_DownloadLocalFilePath.c_str(), "ab");
      if (m_FileStream == nullptr) {
        Fail("The work file could not be opened.");
        return;
      }
      m_BeginPos = *length;
      if (!SeedMd5FromWorkFile()) {
        Fail("The work file could not be read.");
        return;
      }
      Download(DownloadUrl(), m_BeginPos);
      return;
    }
    if (sameBundle && *length == m_CurrResPackInfo.Size &&
        FileMatches(m_DownloadLocalFilePath, m_CurrResPackInfo.Size, m_CurrResPackInfo.MD5)) {
      // Complete already: finished in the next poll, without a request.
      m_CompleteWithoutRequest = true;
      return;
    }
    DeleteWorkFile();
  }
  BeginDownload();
}

void DownloadRoutine::BeginDownload() {
  std::error_code ec;
  fs::create_directories(fs::path(m_DownloadLocalFilePath).parent_path(), ec);
  m_FileStream = std::fopen(m_DownloadLocalFilePath.c_str(), "wb");
  if (m_FileStream == nullptr) {
    Fail("The work file could not be created.");
    return;
  }
  RunningWorld().GetPreferences().SetString(m_CurrFileUrl, m_CurrResPackInfo.MD5);
  m_BeginPos = 0;
  m_Md5 = Net::Md5Hasher();
  Download(DownloadUrl());
}

bool DownloadRoutine::SeedMd5FromWorkFile() {
  m_Md5 = Net::Md5Hasher();
  std::FILE* in = std::fopen(m_DownloadLocalFilePath.c_str(), "rb");
  if (in == nullptr) return false;
  std::vector<uint8_t> chunk(64 * 1024);
  size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
    m_Md5.Update(std::span<const uint8_t>(chunk.data(), n));
  const bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

void DownloadRoutine::Download(const std::string& url) {
  m_RangeSent = false;
  auto request = Engine::WebRequest::Get(url);
  request->StreamResponse(true);
  Send(std::move(request));
}

void DownloadRoutine::Download(const std::string& url, uint64_t beginPos) {
  auto request = Engine::WebRequest::Get(url);
  request->StreamResponse(true);
  request->SetRequestHeader("Range", Net::Format("bytes={0}-", beginPos));
  m_RangeSent = true;
  Send(std::move(request));
}

void DownloadRoutine::Send(std::shared_ptr<Engine::WebRequest> request) {
  m_StageWebRequest = std::move(request);
  m_ResponseChecked = false;
  m_ResponseWritable = false;
  m_LastProgressTime = RunningWorld().TimeAsDouble();
  m_StageWebRequest->Send();
}

void DownloadRoutine::WaitHash() {
  if (!m_Hashing) return;
  m_Hashing->Wait();
  m_Hashing.reset();
}

void DownloadRoutine::Reset() {
  WaitHash();
  if (m_StageWebRequest) {
    auto request = std::move(m_StageWebRequest);
    m_StageWebRequest = nullptr;
    request->Dispose();
  }
  CloseFile();
  m_CurrWaitFlushSize = 0;
  m_PrevWriteSize = 0;
  m_TotalSize = 0;
  m_CurrDownloaderSize = 0;
  m_Received.clear();
}

void DownloadRoutine::CloseFile() {
  if (m_FileStream != nullptr) {
    std::fclose(m_FileStream);
    m_FileStream = nullptr;
  }
}

void DownloadRoutine::DeleteWorkFile() {
  CloseFile();
  std::error_code ec;
  if (!m_DownloadLocalFilePath.empty()) fs::remove(m_DownloadLocalFilePath, ec);
  if (auto* world = Engine::World::Running()) world->GetPreferences().DeleteKey(m_CurrFileUrl);
}

void DownloadRoutine::Fail(const std::string& error) {
  const std::string url = DownloadUrl();
  ++m_CurrRetry;
  if (m_CurrRetry > ManagerRetry()) {
    MainEntry::LogError(LogCategory::Resource, "下载失败, URL {0} Error= {1}", url, error);
    Reset();
    m_Failed = true;
    return;
  }
  MainEntry::Log(LogCategory::Resource, "下载文件URL {0} 出错, 正在进行重试, 当前重试次数{1}", url, m_CurrRetry);
  Reset();
  DownloadInner();
}

bool DownloadRoutine::Sava(std::span<const uint8_t> data, bool isComplete) {
  if (m_FileStream == nullptr) return true;
  if (!data.empty()) {
    if (std::fwrite(data.data(), 1, data.size(), m_FileStream) != data.size()) return false;
    // Hashed on a worker while the frame goes on; `data` and the hasher are
    // left alone until WaitHash.
    WaitHash();
    m_Hashing = Net::Task<void>::Run([md5 = &m_Md5, data] { md5->Update(data); });
  }
  m_CurrWaitFlushSize += static_cast<int64_t>(data.size());
  m_PrevWriteSize += data.size();
  if (m_CurrWaitFlushSize >= ManagerFlushSize() || isComplete) {
    m_CurrWaitFlushSize = 0;
    if (std::fflush(m_FileStream) != 0) return false;
  }
  return true;
}

bool DownloadRoutine::CheckResponse() {
  if (m_ResponseChecked) return m_ResponseWritable;
  const int64_t code = m_StageWebRequest->ResponseCode();
  if (code == 0) return false;
  m_ResponseChecked = true;
  if (code == 206 && m_RangeSent) {
    m_ResponseWritable = true;
  } else if (code == 200) {
    if (m_RangeSent) {
      // The whole file instead of the rest: write it from the start.
      CloseFile();
      m_FileStream = std::fopen(m_DownloadLocalFilePath.c_str(), "wb");
      m_BeginPos = 0;
      WaitHash();
      m_Md5 = Net::Md5Hasher();
    }
    m_ResponseWritable = m_FileStream != nullptr;
  }
  return m_ResponseWritable;
}

void DownloadRoutine::Progress() {
  if (!m_OnUpdate) return;
  const float fraction =
      m_TotalSize == 0 ? 0.0f : static_cast<float>(m_CurrDownloaderSize) / static_cast<float>(m_TotalSize);
  m_OnUpdate(m_CurrFileUrl, m_CurrDownloaderSize, fraction);
}

void DownloadRoutine::Finish() {
  std::error_code ec;
  fs::rename(m_DownloadLocalFilePath, m_FinalFilePath, ec);
  if (ec) {
    Fail("The work file could not be renamed: " + ec.message());
    return;
  }
  m_DownloadLocalFilePath.clear();
  auto& prefs = RunningWorld().GetPreferences();
  if (prefs.HasKey(m_CurrFileUrl)) prefs.DeleteKey(m_CurrFileUrl);
  if (auto rm = MainEntry::ResourceManager()) rm->SaveVersion(m_CurrResPackInfo);
  // The completion may restart or pool this routine: nothing is touched after.
  auto onComplete = m_OnComplete;
  auto fileUrl = m_CurrFileUrl;
  if (onComplete) onComplete(fileUrl, shared_from_this());
}

void DownloadRoutine::OnUpdate() {
  if (m_CompleteWithoutRequest) {
    m_CompleteWithoutRequest = false;
    m_CurrDownloaderSize = m_CurrResPackInfo.Size;
    m_TotalSize = m_CurrResPackInfo.Size;
    Progress();
    m_CurrDownloaderSize = 0;
    m_TotalSize = 0;
    Finish();
    return;
  }
  if (!m_StageWebRequest) return;
  auto request = m_StageWebRequest;
  if (HashBusy() && !request->IsDone()) {
    // The last poll's bytes are still being hashed: new ones wait at the
    // transfer. Not a stall.
    m_LastProgressTime = RunningWorld().TimeAsDouble();
    return;
  }
  WaitHash();
  // The bytes since the last poll (the status and headers before them too).
  request->TakeReceived(m_Received);
  if (m_TotalSize == 0) m_TotalSize = ParseContentLength(request->GetResponseHeader("Content-Length"));
  const bool writable = CheckResponse();
  const std::span<const uint8_t> received(m_Received);
  if (!request->IsDone()) {
    if (!received.empty()) {
      m_CurrDownloaderSize += received.size();
      m_LastProgressTime = RunningWorld().TimeAsDouble();
      if (writable && !Sava(received, false)) {
        Fail("The work file could not be written.");
        return;
      }
      Progress();
    } else if (RunningWorld().TimeAsDouble() - m_LastProgressTime >=
               static_cast<double>(LauncherSettings::DownloadStallSeconds.Get())) {
      Fail(Net::Format("No data received for {0} seconds.", LauncherSettings::DownloadStallSeconds.Get()));
    }
    return;
  }
  if (request->Result() != Engine::WebResult::Success) {
    std::string error = request->Error();
    // A body cut short is a valid prefix: keep it, so the retry resumes
    // after the last byte received.
    if (writable) Sava(received, true);
    if (request->ResponseCode() == 416) {
      // The range was refused: start afresh on the retry.
      Reset();
      DeleteWorkFile();
    }
    Fail(error);
    return;
  }
  if (!writable) {
    Fail(Net::Format("Unexpected response status {0}.", request->ResponseCode()));
    return;
  }
  m_CurrDownloaderSize += received.size();
  if (!Sava(received, true)) {
    Fail("The work file could not be written.");
    return;
  }
  Progress();
  const uint64_t fileSize = m_BeginPos + m_PrevWriteSize;
  WaitHash();
  const std::string md5 = Net::ToHexLower(m_Md5.Final());
  Reset();
  if (fileSize != m_CurrResPackInfo.Size || !Md5Equals(md5, m_CurrResPackInfo.MD5)) {
    DeleteWorkFile();
    Fail("The downloaded file does not match its size and MD5.");
    return;
  }
  Finish();
}

}  // namespace Main
