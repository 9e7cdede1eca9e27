// Arbitrary command-29 batches into a table of synchronized variables of
// several value types (ints, text, a list, a float property and an object
// form), one of them with a change hook that throws. The batch is applied
// twice: in place inside a larger array whose following bytes would be the
// next entry's, and from an exact-size copy; the two must leave the same
// values, so a read past the window shows. Then the send step runs over the
// changed table.
//
// Checks: nothing crashes or throws out of the apply; every pooled segment
// goes back to the pool (the pool's leak report aborts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/client_fuzz_support.h"
#include "net/rpc/sync_var.h"
#include "platform/reflection/registry.h"

namespace {

using Net::Share::SyncField;
using Net::Share::SyncVar;
using Net::Share::SyncVarHelper;
using Net::Share::SyncVariable;

struct Holder {
  Holder() { tag->id = 6; }
  SyncField<int32_t> hp;
  SyncField<std::string> name;
  SyncField<Net::List<int32_t>> bag;
  SyncField<int64_t> gold;
  float speed = 0;
  std::shared_ptr<SyncVariable<std::string>> tag = std::make_shared<SyncVariable<std::string>>();
  float Speed() const { return speed; }
  void Speed(float v) { speed = v; }
  void OnHp(int32_t, int32_t n) {
    if (n % 3 == 0) throw Net::InvalidOperationError("hook");
  }
  // The values as one text, to compare two tables.
  std::string State() const {
    std::string s = std::to_string(hp.Get()) + "|" + name.Get() + "|" + std::to_string(gold.Get()) + "|" +
                    std::to_string(speed) + "|" + tag->Value() + "|";
    const auto b = bag.Get();
    if (b.IsNull()) return s + "null";
    for (int32_t i = 0; i < b.Count(); ++i) s += std::to_string(b[i]) + ",";
    return s;
  }
};

// Two tables: the harness's client (quiet logs, an aborting pool leak
// report) and a second client.
struct Table {
  std::shared_ptr<Net::Testing::TestClient> client;
  Net::ManualTickClock* clock;
  std::shared_ptr<Holder> holder = std::make_shared<Holder>();
  Table(std::shared_ptr<Net::Testing::TestClient> c, Net::ManualTickClock& k) : client(std::move(c)), clock(&k) {
    client->AddRpc(holder);
  }
};

struct Harness : Net::Testing::ClientFuzzHarness {
  Net::ManualTickClock otherClock{1000};
  Net::ManualExecutor otherExecutor;
  std::unique_ptr<Table> inPlace;
  std::unique_ptr<Table> exact;

  Harness() {
    Net::Registry::LoadModule("SyncVarBatchFuzz", [](Net::ModuleBuilder& m) {
      Net::Share::RegisterSyncVariable<std::string>(m);
      m.Type<Holder>("Fuzz.Holder")
          .DefaultCtor()
          .Method("OnHp", &Holder::OnHp)
          .Property("Speed", static_cast<float (Holder::*)() const>(&Holder::Speed),
                    static_cast<void (Holder::*)(float)>(&Holder::Speed), SyncVar{.id = 5})
          .Field("hp", &Holder::hp, SyncVar{"OnHp", 1})
          .Field("name", &Holder::name, SyncVar{.id = 2})
          .Field("bag", &Holder::bag, SyncVar{.id = 3})
          .Field("gold", &Holder::gold, SyncVar{.id = 4})
          .Field("tag", &Holder::tag);
    });
    inPlace = std::make_unique<Table>(client, clock);
    exact = std::make_unique<Table>(Net::Testing::TestClient::Create(otherClock, otherExecutor, true), otherClock);
  }
};

Harness& H() {
  static Harness* h = new Harness();
  return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Harness& h = H();
  const int32_t n = static_cast<int32_t>(size);
  // In place: the batch, then bytes that look like a further entry.
  Net::Array<uint8_t> big(n + 6);
  for (int32_t i = 0; i < n; ++i) big[i] = data[i];
  const uint8_t tail[] = {1, 1, 1, 1, 9, 0};
  for (int32_t i = 0; i < 6; ++i) big[n + i] = tail[i];
  Net::Array<uint8_t> copy(n);
  for (int32_t i = 0; i < n; ++i) copy[i] = data[i];

  const uint32_t now = h.inPlace->clock->NowMs();
  SyncVarHelper::SyncVarHandler(h.inPlace->client->SyncVarDic(), big, 0, n, now);
  SyncVarHelper::SyncVarHandler(h.exact->client->SyncVarDic(), copy, 0, n, now);
  if (h.inPlace->holder->State() != h.exact->holder->State()) std::abort();

  // The send step over whatever changed, past the hold.
  for (Table* t : {h.inPlace.get(), h.exact.get()}) {
    t->clock->Advance(1000);
    t->holder->hp.Set(static_cast<int32_t>(static_cast<uint32_t>(t->holder->hp.Get()) + 1u));
    const auto batch = SyncVarHelper::CheckSyncVar(true, t->client->SyncVarDic(), t->clock->NowMs());
    if (batch.IsNull()) std::abort();
  }
  return 0;
}
