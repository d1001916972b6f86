'use strict';
// The page's address options, all read here: `?sound=web&rate=22050` after the page's name, and the same
// `key=value` pairs after a `#`. One table says what each key takes; a key it does not list, or a value
// its row refuses, is a mistake told in plain words.
(function (root) {
  const digits = (v) => /^[0-9]{1,6}$/.test(v);
  // Each row: what the README and the mistakes say it takes, and `take`, which returns the value to keep
  // or throws why the one given is refused.
  const OPTIONS = {
    sound: {takes: 'web or none', menu: true,
            take: (v) => { if (v !== 'web' && v !== 'none') throw new Error('is web or none'); return v; }},
    rate: {takes: '8000 to 48000', menu: true,
           take: (v) => {
             const n = digits(v) ? Number(v) : 0;
             if (n < 8000 || n > 48000) throw new Error('is a mixing rate from 8000 to 48000 Hz');
             return n;
           }},
    bits: {takes: '8 or 16', menu: true,
           take: (v) => { if (v !== '8' && v !== '16') throw new Error('is 8 or 16'); return Number(v); }},
    channels: {takes: '1 or 2', menu: true,
               take: (v) => { if (v !== '1' && v !== '2') throw new Error('is 1 (mono) or 2 (stereo)'); return Number(v); }},
    // Where the show starts: a moment (1:23, or seconds) or a scene's start; a link can point there.
    t: {takes: 'M:SS or seconds',
        take: (v) => {
          const m = /^(?:([0-9]{1,3}):([0-5][0-9](?:\.[0-9]{1,3})?)|([0-9]{1,5}(?:\.[0-9]{1,3})?))$/.exec(v);
          if (!m) throw new Error('is a moment of the show, minutes:seconds (1:23) or seconds (83)');
          return m[3] !== undefined ? Number(m[3]) : Number(m[1]) * 60 + Number(m[2]);
        }},
    scene: {takes: '1 to 7',
            take: (v) => { if (!/^[1-7]$/.test(v)) throw new Error('is a scene from 1 to 7'); return Number(v); }},
    // For tests: the show on its emulated clock alone, as the recorder runs it.
    clock: {takes: 'emulated',
            take: (v) => { if (v !== 'emulated') throw new Error('is emulated'); return v; }},
  };

  // search: location.search ("?a=1&b=2" or ""); hash: location.hash ("#c=3" or "").
  // Returns {values: {key: value}, errors: [plain words]}.
  function parse(search, hash) {
    const values = {}, errors = [];
    for (const part of [search, hash]) {
      const text = (part || '').replace(/^[?#]/, '');
      if (!text) continue;
      for (const [key, value] of new URLSearchParams(text)) {
        const row = Object.prototype.hasOwnProperty.call(OPTIONS, key) ? OPTIONS[key] : null;
        if (!row) {
          errors.push('The address asks for "' + key + '", which Tonvex does not know (it knows ' +
                      Object.keys(OPTIONS).filter((k) => k !== 'clock').join(', ') + ').');
          continue;
        }
        if (Object.prototype.hasOwnProperty.call(values, key)) {
          errors.push('The address gives "' + key + '" twice.');
          continue;
        }
        try {
          values[key] = row.take(value);
        } catch (err) {
          errors.push('The address gives ' + key + '=' + value + ', but ' + key + ' ' + err.message + '.');
        }
      }
    }
    return {values, errors};
  }

  // Whether the address answers the setup menu (any of its questions): then the menu is not asked.
  function answersMenu(values) {
    return Object.keys(values).some((k) => OPTIONS[k].menu);
  }

  const api = {OPTIONS, parse, answersMenu};
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.TonvexOptions = api;
})(typeof window === 'object' ? window : this);
