import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import DraggablePomodoro from './DraggablePomodoro.vue';
import { floatingI18n } from '../main/messages.js';

const bridge = vi.hoisted(() => ({ listeners: {}, calls: [] }));
vi.mock('../bridge/index.js', () => ({
  listen: async (event, handler) => {
    bridge.listeners[event] = handler;
    return () => {};
  },
  invoke: async (cmd) => {
    bridge.calls.push(cmd);
    return null;
  },
  currentWindow: () => ({
    startDragging: async () => bridge.calls.push('startDragging'),
    hide: async () => bridge.calls.push('hide'),
  }),
}));

let wrapper;
beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  bridge.calls.length = 0;
  wrapper = mount(DraggablePomodoro, { global: { plugins: [floatingI18n] } });
  await flushPromises();
});
afterEach(() => {
  wrapper.unmount();
  vi.restoreAllMocks();
});

const name = () => wrapper.find('.task-name');
const sendTask = async (payload) => {
  bridge.listeners['update-task']({ event: 'update-task', payload });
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
    expect(bridge.calls).toEqual([]);
    await wrapper.find('.timer-display').trigger('mousedown');
    expect(bridge.calls).toEqual(['startDragging']);
    await wrapper.find('.close-btn').trigger('click');
    await flushPromises();
    expect(bridge.calls).toEqual(['startDragging', 'hide']);
  });
});
