import { describe, expect, it } from 'vitest';
import { chooseStoredTasks, copyWanted, readGeneration, readLocal } from './storedTasksChoice.js';
import { serializeTasks, emptyQuadrants } from './taskStore.js';

const form = (title) =>
  serializeTasks({ ...emptyQuadrants(), urgentImportant: [{ id: 1, text: title }] }, []);
const firstTitle = (loaded) => loaded?.tasks.urgentImportant[0].text ?? null;

// What the shell answers for a copy of `generation`: its text only when newer than `newerThan`.
function copyAnswer({ generation, text, problems }, newerThan) {
  if (generation === undefined && !problems) return null;
  const answer = { problems: problems ?? [] };
  if (generation === undefined) return answer;
  answer.generation = generation;
  if (newerThan === undefined || generation > newerThan) answer.text = text;
  return answer;
}

describe('the stored form a mount starts from', () => {
  const damaged = ['/d/quadrantTasks.copy: checksum mismatch'];
  it.each([
    // local storage: text and number; the copy: generation, text, problems
    ['first start', [null, null], {}, [null, null, 0]],
    ['local only, from before the copy', [form('L'), null], {}, ['L', 'local', 0]],
    [
      'the same generation',
      [form('L'), '7'],
      { generation: 7, text: form('C') },
      ['L', 'local', 7],
    ],
    [
      'local newer (ticks)',
      [form('L'), '9'],
      { generation: 7, text: form('C') },
      ['L', 'local', 9],
    ],
    ['copy newer', [form('L'), '7'], { generation: 8, text: form('C') }, ['C', 'copy', 8, 'older']],
    [
      'local without number',
      [form('L'), null],
      { generation: 3, text: form('C') },
      ['C', 'copy', 3, 'older'],
    ],
    [
      'local missing',
      [null, null],
      { generation: 4, text: form('C') },
      ['C', 'copy', 4, 'missing'],
    ],
    [
      'local unreadable',
      ['{"tasks":', '9'],
      { generation: 4, text: form('C') },
      ['C', 'copy', 9, 'unreadable'],
    ],
    ['copy unreadable', [form('L'), '2'], { problems: damaged }, ['L', 'local', 2]],
    ['copy text unusable', [form('L'), '2'], { generation: 5, text: 'null' }, ['L', 'local', 5]],
    ['neither readable', ['{"tasks":', '2'], { problems: damaged }, [null, null, 2]],
    ['local missing, copy unreadable', [null, null], { problems: damaged }, [null, null, 0]],
  ])('%s', (_, [localText, storedNumber], copy, [title, from, generation, why = null]) => {
    const local = readLocal(localText);
    const localGeneration = readGeneration(storedNumber);
    const answer = copyAnswer(copy, copyWanted(local, localGeneration));
    const choice = chooseStoredTasks(local, localGeneration, answer);
    expect([firstTitle(choice.loaded), choice.from, choice.generation, choice.why]).toEqual([
      title,
      from,
      generation,
      why,
    ]);
  });

  it('lists what made the copy unusable, its own text included', () => {
    const answer = { generation: 5, text: '[]', problems: ['current: truncated'] };
    const choice = chooseStoredTasks(readLocal(null), null, answer);
    expect(choice.problems).toEqual([
      'current: truncated',
      'the copy of generation 5 cannot be used: saved tasks are not an object',
    ]);
  });

  it.each([
    ['12', 12],
    ['0', 0],
    [null, null],
    ['', null],
    ['-3', null],
    ['1e3', null],
    ['9'.repeat(16), null],
  ])('reads the stored number %j as %j', (text, n) => {
    expect(readGeneration(text)).toBe(n);
  });
});
