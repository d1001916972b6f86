// The web host: the show in a page. The picture on a canvas, the setup menu and the banner on an 80 x 25
// text screen, keys from the page's keyboard, sound through Web Audio. The show runs on the page's main
// thread; its busy waits give the page its turn (Asyncify's sleep), and emulated time is held to the page
// clock by the same pacer the window host uses. On the emulated clock alone (the page's test switch) the
// run is the recorder's: no menu, no sound device, the recorder's log written.
#pragma once

namespace host {

int web_main();

}  // namespace host
