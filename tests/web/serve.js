'use strict';
// The web server for the tests and the benchmarks: Debian's nginx, started on a free port of this
// machine's loopback address in a temporary prefix of its own, and stopped with close(). It serves the
// folder as a static site would: application/wasm for the program, and the precompressed copies beside
// the files (.gz, and .br where nginx has its brotli module) to a browser that takes them. Under
// /missing/ the same folder answers 404 for tonvex.005, as if it were not there; under /short-001/ and
// /short-002/ that scene file is 1000 bytes long (the second coming slowly, 200 bytes a second).
const {spawn} = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const BROTLI = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const {port} = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Resolves once something accepts connections on the port; rejects if nginx ends first.
function answering(port, child, errors) {
  return new Promise((resolve, reject) => {
    let done = false;
    child.once('exit', (code) => {
      if (!done) reject(new Error('nginx ended (status ' + code + '): ' + errors()));
      done = true;
    });
    const attempt = () => {
      if (done) return;
      const c = net.connect(port, '127.0.0.1');
      c.once('connect', () => { c.destroy(); done = true; resolve(); });
      c.once('error', () => { c.destroy(); setTimeout(attempt, 50); });
    };
    attempt();
  });
}

function config(folder, prefix, port) {
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((t) => `  ${t}_temp_path ${prefix}/${t};`).join('\n');
  const brotli = fs.existsSync(BROTLI);
  return `${brotli ? `load_module ${BROTLI};` : ''}
${process.getuid && process.getuid() === 0 ? 'user root;' : ''}
daemon off;
master_process off;
worker_processes 1;
pid ${prefix}/nginx.pid;
error_log ${prefix}/error.log;
events { worker_connections 64; }
http {
  types {
    text/html html; text/css css; text/javascript js; application/wasm wasm; image/png png;
    image/svg+xml svg; application/manifest+json webmanifest;
  }
  default_type application/octet-stream;
  access_log ${prefix}/access.log;
${temp}
  gzip_static on;
  ${brotli ? 'brotli_static on;' : ''}
  server {
    listen 127.0.0.1:${port};
    root ${folder};
    add_header Cache-Control no-cache;
    location = /missing/tonvex.005 { return 404; }
    location /missing/ { alias ${folder}/; }
    location = /short-001/tonvex.001 { alias ${prefix}/short; }
    location /short-001/ { alias ${folder}/; }
    location = /short-002/tonvex.002 { alias ${prefix}/short; limit_rate 200; }  # comes after the show starts
    location /short-002/ { alias ${folder}/; }
  }
}
`;
}

// Serves folder. Resolves to {url, missingUrl, close, brotli}.
async function serve(folder) {
  const prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'tonvex-nginx-'));
  fs.writeFileSync(path.join(prefix, 'short'), Buffer.alloc(1000));
  for (let tries = 0; ; ++tries) {
    const port = await freePort();
    fs.writeFileSync(path.join(prefix, 'nginx.conf'), config(path.resolve(folder), prefix, port));
    const child = spawn('nginx', ['-p', prefix, '-c', path.join(prefix, 'nginx.conf'), '-e', path.join(prefix, 'error.log')],
                        {stdio: ['ignore', 'ignore', 'pipe']});
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const errors = () => stderr + (fs.existsSync(path.join(prefix, 'error.log')) ? fs.readFileSync(path.join(prefix, 'error.log'), 'utf8') : '');
    try {
      await answering(port, child, errors);
    } catch (err) {
      if (tries < 3 && /Address already in use/.test(err.message)) continue;  // the port was taken meanwhile
      throw err;
    }
    const url = 'http://127.0.0.1:' + port + '/';
    return {
      url, missingUrl: url + 'missing/', shortUrl: (n) => url + 'short-' + n + '/', brotli: fs.existsSync(BROTLI),
      close: () => new Promise((resolve) => {
        child.once('exit', () => { fs.rmSync(prefix, {recursive: true, force: true}); resolve(); });
        child.kill('SIGTERM');
      }),
    };
  }
}

module.exports = {serve};
