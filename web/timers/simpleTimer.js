import { createApp } from 'vue';
import { createShell } from '../bridge/index.js';
import { SHELL } from '../shared/shell.js';
import TextTimer from './shared/TextTimer.vue';
import './simpleTimer.css';

createApp(TextTimer, { name: 'SimpleTimer', rootClass: 'simple-timer' })
  .provide(SHELL, createShell())
  .mount('#app');
