// ESC and the keyboard interrupt: only an ESC press sets abort_requested, only while the show's handler is
// installed, and every other key is swallowed.
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "show/sequence.h"
#include "state/show.h"

namespace {

struct Rig {
  pc::Machine machine;
  pc::Runtime runtime;
  pc::Session session{machine, runtime};
  Rig() { show::reset_sequencer_state(); }
  // A key arrives; the interrupt runs at the show's next safe point (here a port read).
  void key(std::uint8_t code) {
    machine.press_key(code);
    (void)pc::inp(pc::port::input_status_1);
  }
};

TEST(Keyboard, OnlyAnEscPressSetsTheFlag) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> keys;
    std::uint32_t flag;
  };
  const Case cases[] = {
      {"ESC pressed", {0x01}, 1},
      {"ESC released", {0x81}, 0},
      {"other keys, pressed and released, with prefixes", {0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0x39}, 0},
      {"ESC held (repeats) and released", {0x01, 0x01, 0x01, 0x81}, 1},
      {"a second ESC", {0x01, 0x81, 0x01, 0x81}, 1},
  };
  for (const Case& c : cases) {
    Rig rig;
    show::install_keyboard_handler();
    for (std::uint8_t k : c.keys) rig.key(k);
    EXPECT_EQ(show::abort_requested.load(), c.flag) << c.what;
    EXPECT_FALSE(rig.machine.keyboard_irq_in_service()) << c.what;
  }
}

TEST(Keyboard, EscBeforeInstallationGoesToTheBiosNotTheShow) {
  Rig rig;
  rig.key(0x01);
  EXPECT_EQ(show::abort_requested.load(), 0u);
  show::install_keyboard_handler();
  rig.key(0x01);
  EXPECT_EQ(show::abort_requested.load(), 1u);
}

TEST(Keyboard, RestoreGivesBackThePreviousVector) {
  Rig rig;
  const pc::Vector bios = pc::dpmi_get_pm_vector(9);
  show::install_keyboard_handler();
  EXPECT_NE(pc::dpmi_get_pm_vector(9), bios);
  EXPECT_EQ(pc::dpmi_get_pm_vector(9).selector, pc::kCodeSelector);
  show::restore_keyboard_handler();
  EXPECT_EQ(pc::dpmi_get_pm_vector(9), bios);
  rig.key(0x01);
  EXPECT_EQ(show::abort_requested.load(), 0u);
}

// A handler that takes the key but never acknowledges the interrupt.
int g_seen = 0;
void forgetful_handler() {
  (void)pc::inp(pc::port::kbd_data);
  ++g_seen;
}

TEST(Keyboard, AHandlerThatForgetsEndOfInterruptGetsNoFurtherKey) {
  Rig rig;
  g_seen = 0;
  pc::dpmi_set_pm_vector(9, pc::Vector{pc::kCodeSelector, rig.machine.register_handler(&forgetful_handler)});
  rig.key(0x1E);
  rig.key(0x9E);
  rig.key(0x01);
  EXPECT_EQ(g_seen, 1);
  EXPECT_TRUE(rig.machine.keyboard_irq_in_service());
}

TEST(Keyboard, NoKeyIsDeliveredWhileInterruptsAreMasked) {
  Rig rig;
  show::install_keyboard_handler();
  pc::disable_interrupts();
  rig.key(0x01);
  for (int i = 0; i < 768; ++i) pc::outp(pc::port::dac_data, 0);
  EXPECT_EQ(show::abort_requested.load(), 0u);
  pc::enable_interrupts();
  (void)pc::inp(pc::port::input_status_1);
  EXPECT_EQ(show::abort_requested.load(), 1u);
}

}  // namespace
