// The line protocol to the test program that plays the store's station: it answers
// one-time codes from the outbox, waits for kitchen tickets on its loopback printer and
// runs read-only checks on the database.
import readline from "node:readline";

const waiting = [];
readline.createInterface({ input: process.stdin }).on("line", (line) => {
  const next = waiting.shift();
  if (next) next(line);
});

export function ask(command) {
  return new Promise((resolve) => {
    waiting.push(resolve);
    process.stdout.write(`${command.replace(/\n/g, " ")}\n`);
  });
}

export async function askJson(command) {
  const line = await ask(command);
  try {
    return JSON.parse(line);
  } catch {
    throw new Error(`the station answered "${line}" to "${command}"`);
  }
}

export function log(...args) {
  process.stderr.write(`${args.join(" ")}\n`);
}

export function check(cond, what) {
  if (!cond) throw new Error(`check failed: ${what}`);
  log(`ok: ${what}`);
}
