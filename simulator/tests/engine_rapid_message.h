#pragma once

// An engine's speed as the bus brings it: engine parameters, rapid update (127488) of one engine instance.

#include <cstdint>
#include <memory>

#include "messages/n2k_message.h"

namespace tidewell::test {

// Speed in RPM (0.25 RPM steps); not available when SpeedAvailable is false. Boost and tilt not available.
inline IRawMessagePtr EngineRapidUpdate(uint8_t Instance, double Rpm, bool SpeedAvailable = true) {
  auto m = std::make_shared<TN2kMessage>("test");
  m->StartMsg(20, 255, 2, 127488);
  m->AddByte(Instance);
  m->Add2ByteUDouble(Rpm, 0.25, SpeedAvailable);
  m->Add2ByteUInt(0xFFFF);
  m->AddByte(0x7F);
  m->AddByte(0xFF);
  m->AddByte(0xFF);
  m->EndMsg();
  return m;
}

}  // namespace tidewell::test
