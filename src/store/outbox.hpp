#pragma once
// store/outbox.hpp: events that could not be recorded (a server gone, a disk full, a lock held
// too long), kept in a directory of the home, one file per event, until their store answers.
// Each names the store it is for and goes only there, in the order it was kept, once: its
// event's uid makes a second delivery of it a no-op.
#include <cstddef>
#include <filesystem>
#include <string>

#include "store/store.hpp"

namespace store {

// A new event's uid: 128 random bits in hexadecimal.
std::string new_event_uid();

class Outbox {
 public:
  explicit Outbox(std::filesystem::path dir) : dir_(std::move(dir)) {}
  const std::filesystem::path& dir() const { return dir_; }

  // The event (its uid set) kept for the store `place` (Store::place): a new file, made
  // exclusively and synced with its directory before this returns; its path.
  Result<std::string> keep(const Event& event, const std::string& place);
  // How many events wait for the store `place`.
  std::size_t waiting(const std::string& place) const;

  struct Delivery {
    std::size_t delivered = 0;
    std::string error;  // the first that failed; the rest wait for the next time
  };
  // The events waiting for this store, oldest first, each file removed once its event is
  // committed.  Stops at the first that fails, so that none overtakes an earlier one.
  Delivery deliver(Store& store);

 private:
  std::filesystem::path dir_;
};

}  // namespace store
