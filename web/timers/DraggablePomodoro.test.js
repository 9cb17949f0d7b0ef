import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import DraggablePomodoro from './DraggablePomodoro.vue';
import { floatingI18n } from '../main/messages.js';
import { SHELL } from '../shared/shell.js';
import { fakeShell } from '../testing/fakeShell.js';

let shell;
let wrapper;
beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  shell = fakeShell({ label: 'draggable-pomodoro' });
  wrapper = mount(DraggablePomodoro, {
    global: { plugins: [floatingI18n], provide: { [SHELL]: shell } },
  });
  await flushPromises();
  shell.calls.length = 0;
});
afterEach(() => {
  wrapper.unmount();
  vi.restoreAllMocks();
});

const name = () => wrapper.find('.task-name');
const sendTask = async (payload) => {
  shell.listeners['update-task']({ event: 'update-task', payload });
  await flushPromises();
};

describe('the floating clock page', () => {
  it('shows the placeholder, 25:00 and 开始 before any event', () => {
    expect(name().text()).toBe('专注中');
    expect(wrapper.find('.timer-display').text()).toBe('25:00');
    expect(wrapper.find('.start-btn').text()).toBe('开始');
    expect(wrapper.find('.close-btn').attributes('title')).toBe('关闭');
  });

  it.each([
    ['一二三四五六七八九十', false],
    ['一二三四五六七八九十一', true],
    ['🍅🍅🍅🍅🍅', false], // 10 UTF-16 code units
    ['🍅🍅🍅🍅🍅x', true],
  ])('a task named %s scrolls: %s', async (taskName, scrolls) => {
    await sendTask({ isRunning: true, taskName, timeLeft: 1499 });
    expect(name().text()).toBe(taskName);
    expect(name().classes('scroll')).toBe(scrolls);
    expect(wrapper.find('.timer-display').text()).toBe('24:59');
    expect(wrapper.find('.start-btn').text()).toBe('暂停');
  });

  it('drags the window from the box, but not from the × or the button row', async () => {
    await wrapper.find('.close-btn').trigger('mousedown');
    await wrapper.find('.controls').trigger('mousedown');
    expect(shell.calls).toEqual([]);
    await wrapper.find('.timer-display').trigger('mousedown');
    expect(shell.calls).toEqual([['window.startDragging']]);
    await wrapper.find('.close-btn').trigger('click');
    await flushPromises();
    expect(shell.calls).toEqual([['window.startDragging'], ['window.hide']]);
  });
});
