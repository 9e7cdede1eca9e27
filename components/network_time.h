#pragma once
// NetworkTime: the 30 Hz send clock. Late in every frame, when the engine
// time has passed `time`, it sets the process-wide flag canSent and moves
// `time` on by CanSentTime; otherwise it clears the flag. The flag set in
// frame N is read by the per-frame hooks of frame N + 1. Engine thread only.

#include "components/single_case.h"

namespace Net::Component {

class NetworkTime : public SingleCase<NetworkTime> {
 public:
  NetworkTime() = default;
  NetworkTime(const NetworkTime& other) : SingleCase(other), time(other.time), CanSentTime(other.CanSentTime) {}

  float time = 0.0f;
  float CanSentTime = 0.033333335f;
  inline static bool canSent = false;

  static bool CanSent() noexcept { return canSent; }

  std::string TypeName() const override { return "Net.Component.NetworkTime"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<NetworkTime>(*this); }

 protected:
  void OnLateUpdate() override;
};

}  // namespace Net::Component
