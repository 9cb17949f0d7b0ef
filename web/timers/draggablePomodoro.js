import { createApp } from 'vue';
import { createShell } from '../bridge/index.js';
import { SHELL } from '../shared/shell.js';
import DraggablePomodoro from './DraggablePomodoro.vue';
import { floatingI18n } from '../main/messages.js';

createApp(DraggablePomodoro).use(floatingI18n).provide(SHELL, createShell()).mount('#app');
