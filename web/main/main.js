import { createApp } from 'vue';
import App from './App.vue';
import { i18n } from './messages.js';

createApp(App).use(i18n).mount('#app');
