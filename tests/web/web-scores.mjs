// Lighthouse's category scores from its JSON reports, one line each: figures for the log.
// Arguments: pairs of a label and a report.
import fs from 'node:fs';

const args = process.argv.slice(2);
for (let i = 0; i + 1 < args.length; i += 2) {
  const report = JSON.parse(fs.readFileSync(args[i + 1], 'utf8'));
  const scores = Object.values(report.categories).map((c) => `${c.title} ${c.score === null ? '-' : Math.round(c.score * 100)}`);
  const failing = Object.values(report.audits).filter((a) => a.score !== null && a.score < 0.9 &&
    a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'manual').map((a) => a.id);
  console.log(`lighthouse ${report.lighthouseVersion}, ${args[i]}: ${scores.join(', ')}` +
    (failing.length ? ` (below 90: ${failing.join(' ')})` : ''));
}
