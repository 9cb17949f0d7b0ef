import { computed, reactive, toRaw } from 'vue';

// The stored form's text, kept in pieces: the text of each record and of each list is made once
// and kept until something in it changes. A running countdown changes one record a second, so a
// save serialises that record again and joins the kept pieces, instead of serialising every
// time record of every task. The result is exactly JSON.stringify({ tasks, archivedTasks }).
//
// A record's text follows its members, and the length of its lists: time records are only
// ever appended, never changed in place, and nothing else inside a record is changed in place.

const isRecord = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

// Reads, and so tracks, every member of the record and the length of each list member.
function touchMembers(record) {
  for (const key in record) {
    const value = record[key];
    if (Array.isArray(value)) void value.length;
  }
}

export function createStoredText() {
  const recordTexts = new WeakMap();
  const listTexts = new WeakMap();

  // Each text is wrapped in a fresh object whenever it is made again, so that every change
  // counts as one for the watcher that saves, also one that leaves the text as it was (a task
  // taken out of its list and put back in its place is saved again).
  function kept(cache, value, make) {
    const raw = toRaw(value);
    let piece = cache.get(raw);
    if (!piece) {
      piece = computed(() => ({ text: make(reactive(raw), raw) }));
      cache.set(raw, piece);
    }
    return piece.value.text;
  }

  function recordText(record) {
    if (!isRecord(record)) return JSON.stringify(record) ?? 'null';
    return kept(recordTexts, record, (proxy, raw) => {
      touchMembers(proxy);
      return JSON.stringify(raw);
    });
  }

  function listText(list) {
    if (!Array.isArray(list)) return JSON.stringify(list);
    return kept(listTexts, list, (proxy) => `[${proxy.map(recordText).join(',')}]`);
  }

  // `tasks` and `archivedTasks` as the page holds them (reactive), so that reading them here
  // tracks them for a watcher.
  function text(tasks, archivedTasks) {
    const quadrants = [];
    for (const key of Object.keys(tasks)) {
      const list = listText(tasks[key]);
      // Members that JSON leaves out (undefined, functions) are left out here too.
      if (list !== undefined) quadrants.push(`${JSON.stringify(key)}:${list}`);
    }
    return `{"tasks":{${quadrants.join(',')}},"archivedTasks":${listText(archivedTasks)}}`;
  }

  return { text };
}
