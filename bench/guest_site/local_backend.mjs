// A throwaway local backend for the guest site's benchmarks: a PostgreSQL cluster in a
// temporary folder, kestrio-backend serving the built site, and the demo store published.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

const pgBin = "/usr/lib/postgresql/15/bin";

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// `floorSite`: a folder of a page of the benchmark's own, served at `floorUrl` by a second
// kestrio-backend on the same database, so it is measured through the same server.
export async function startLocalBackend({ build, source, floorSite = null }) {
  const asRoot = process.getuid() === 0;
  const root = fs.mkdtempSync(path.join(asRoot ? "/tmp" : os.tmpdir(), "kestrio-site-bench-"));
  const pgDir = path.join(root, "pg");
  fs.mkdirSync(pgDir);
  // PostgreSQL refuses to run as root: the cluster then belongs to "nobody".
  let ids = {};
  if (asRoot) {
    fs.chmodSync(root, 0o755);
    const uid = Number(execFileSync("id", ["-u", "nobody"]).toString());
    const gid = Number(execFileSync("id", ["-g", "nobody"]).toString());
    fs.chownSync(pgDir, uid, gid);
    ids = { uid, gid };
  }
  const pg = (tool, args) => execFileSync(path.join(pgBin, tool), args, { ...ids, stdio: "ignore" });
  pg("initdb", ["-D", `${pgDir}/data`, "-U", "kestrio", "--auth=trust", "-E", "UTF8", "--no-locale", "-N"]);
  const pgPort = await freePort();
  pg("pg_ctl", ["-D", `${pgDir}/data`, "-l", `${pgDir}/server.log`, "-w", "-t", "60", "-o",
                `-p ${pgPort} -k ${pgDir} -c listen_addresses=127.0.0.1 -c fsync=off`, "start"]);
  const secret = path.join(root, "jwt_secret");
  fs.writeFileSync(secret, Buffer.from(Array.from({ length: 48 }, () => Math.floor(Math.random() * 256))).toString("hex"), { mode: 0o600 });
  const port = await freePort();
  const env = {
    ...process.env, KESTRIO_DB_URL: `host=127.0.0.1 port=${pgPort} dbname=postgres user=kestrio`,
    KESTRIO_JWT_SECRET_FILE: secret, KESTRIO_DATA_DIR: path.join(root, "gateway"), KESTRIO_PORT: String(port),
    KESTRIO_GUEST_SITE_DIR: path.join(build, "guest-site"),
  };
  fs.mkdirSync(env.KESTRIO_DATA_DIR);
  const backend = path.join(build, "kestrio-backend");
  execFileSync(backend, ["migrate"], { env, stdio: "ignore" });
  const store = "00000000-0000-4000-8000-00000000d003";
  execFileSync("psql", [env.KESTRIO_DB_URL, "-q", "-v", "ON_ERROR_STOP=1", "-c",
    `INSERT INTO app_public.organizations (id, name) VALUES ('00000000-0000-4000-8000-00000000d002', 'Bench');
     INSERT INTO app_public.stores (id, org_id, name) VALUES ('${store}', '00000000-0000-4000-8000-00000000d002', 'Demo Store');`],
    { stdio: "ignore" });
  execFileSync(backend, ["seed-demo", "--store", store], { env: { ...env, KESTRIO_SEED_DIR: path.join(source, "backend/seed/demo") }, stdio: "ignore" });
  // Table 1's link carries the token the store's admin page would give it.
  const tableToken = "0123456789abcdef0123456789abcdef";
  execFileSync("psql", [env.KESTRIO_DB_URL, "-q", "-v", "ON_ERROR_STOP=1", "-c",
    `UPDATE app_public.online_settings SET table_tokens = coalesce(table_tokens, '{}'::jsonb) || '{"1": "${tableToken}"}'::jsonb
     WHERE store_id = '${store}'`], { stdio: "ignore" });
  const server = spawn(backend, ["serve"], { env, stdio: ["ignore", "pipe", "ignore"] });
  const started = (child) => new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => String(d).includes("listening on") && resolve());
    child.on("exit", () => reject(new Error("kestrio-backend did not start")));
  });
  await started(server);
  let floor = null;
  let floorUrl = null;
  if (floorSite) {
    const floorPort = await freePort();
    const floorData = path.join(root, "floor-gateway");
    fs.mkdirSync(floorData);
    floor = spawn(backend, ["serve"], { env: { ...env, KESTRIO_PORT: String(floorPort), KESTRIO_DATA_DIR: floorData, KESTRIO_GUEST_SITE_DIR: floorSite },
                                        stdio: ["ignore", "pipe", "ignore"] });
    await started(floor);
    floorUrl = `http://127.0.0.1:${floorPort}`;
  }
  return {
    url: `http://127.0.0.1:${port}`,
    floorUrl,
    store,
    tableToken,
    stop() {
      server.kill();
      floor?.kill();
      try {
        pg("pg_ctl", ["-D", `${pgDir}/data`, "-m", "immediate", "-w", "stop"]);
      } catch {
        /* already gone */
      }
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}
