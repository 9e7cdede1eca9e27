#include "launcher/shipped_files_manager.h"

#include <filesystem>

#include "launcher/main_entry.h"
#include "platform/core/errors.h"
#include "platform/engine/web_request.h"
#include "platform/engine/world.h"

namespace Main {

namespace {
// Disposes the request when the routine frame ends, early or not.
struct RequestGuard {
  std::shared_ptr<Engine::WebRequest> request;
  ~RequestGuard() {
    if (request) request->Dispose();
  }
};
}  // namespace

void ShippedFilesManager::ReadResPackAsync(std::string_view fileName, ReadCallBack onComplete) {
  auto host = MainEntry::Instance();
  Engine::World* world = host ? host->GetWorld() : nullptr;
  if (world == nullptr) throw Net::InvalidOperationError("MainEntry.Instance is not in a running world.");
  std::filesystem::path path =
      std::filesystem::path(Engine::Application::PackagedPath()) / (std::string(fileName) + "ResPack");
  std::string uri = Engine::Application::FileUri(std::filesystem::absolute(path).string());
  world->StartRoutine(Engine::Ref<Engine::Component>(host), ReadRoutine(std::move(uri), std::move(onComplete)));
}

Engine::Routine ShippedFilesManager::ReadRoutine(std::string uri, ReadCallBack onComplete) {
  RequestGuard guard{Engine::WebRequest::Get(std::move(uri))};
  guard.request->Send();
  auto done = Engine::WaitDone(guard.request);
  co_await done;
  Net::Array<uint8_t> bytes;
  if (guard.request->Result() == Engine::WebResult::Success)
    bytes = Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(guard.request->Data()));
  if (!onComplete.IsNull()) onComplete(bytes);
}

std::shared_ptr<Engine::ResourceBundle> ShippedFilesManager::ReadResPack(const std::string& path) {
  return Engine::ResourceBundle::LoadFromFile(path);
}

}  // namespace Main
