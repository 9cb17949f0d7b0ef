import { createApp } from 'vue';
import { createShell } from '../bridge/index.js';
import { SHELL } from '../shared/shell.js';
import TextTimer from './shared/TextTimer.vue';
import './autoTimer.css';

createApp(TextTimer, { name: 'AutoTimer', rootClass: 'auto-timer' })
  .provide(SHELL, createShell())
  .mount('#app');
