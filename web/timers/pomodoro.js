import { createApp } from 'vue';
import { createShell } from '../bridge/index.js';
import { SHELL } from '../shared/shell.js';
import CircularPomodoro from './CircularPomodoro.vue';

createApp(CircularPomodoro).provide(SHELL, createShell()).mount('#app');
