import { createApp } from 'vue';
import { createShell } from '../bridge/index.js';
import { SHELL } from '../shared/shell.js';
import App from './App.vue';
import { i18n } from './messages.js';

createApp(App).use(i18n).provide(SHELL, createShell()).mount('#app');
