import { createApp } from 'vue';
import { createShell } from '../bridge/index.js';
import { SHELL } from '../shared/shell.js';
import PureCountdown from './PureCountdown.vue';

createApp(PureCountdown).provide(SHELL, createShell()).mount('#app');
